#!/usr/bin/env python3
"""Prints the ConfigMap pistra-catalog that holds a catalogue folder's data files, for
`kubectl apply --server-side -f -` (the output is JSON, which kubectl reads as YAML):

    deploy/k8s/catalog-configmap.py [CATALOGUE] [--name NAME] | kubectl apply --server-side -f -

Every file of the folder goes in but the desktop program's pictures (*.bmp) and hidden files:
the servers and batches do not read those, and a ConfigMap holds at most 1 MiB. Text files go
in `data` byte for byte (line ends included), others in `binaryData`. Applying a new version
over the old one is how the catalogue is updated: the kubelet swaps every file at once into
the running pods, and pistra-server reads the new files within a second of seeing them.
"""

import argparse
import base64
import json
import os
import sys

LIMIT = 1024 * 1024  # the API server's limit for one object


def configmap(folder, name):
    data, binary = {}, {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if entry.startswith(".") or entry.lower().endswith(".bmp") or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            content = f.read()
        try:
            data[entry] = content.decode("utf-8")
        except UnicodeDecodeError:
            binary[entry] = base64.b64encode(content).decode("ascii")
    if not data and not binary:
        raise SystemExit(f"catalog-configmap: no data files in {folder}")
    made = {
        "apiVersion": "v1",
        "kind": "ConfigMap",
        "metadata": {"name": name, "labels": {"app.kubernetes.io/part-of": "pistra"}},
        "data": data,
    }
    if binary:
        made["binaryData"] = binary
    return made


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("catalogue", nargs="?",
                        default=os.path.join(here, "..", "..", "catalog"))
    parser.add_argument("--name", default="pistra-catalog")
    args = parser.parse_args()
    text = json.dumps(configmap(args.catalogue, args.name), indent=1, ensure_ascii=False)
    if len(text.encode("utf-8")) > LIMIT:
        raise SystemExit(f"catalog-configmap: {args.catalogue} makes a ConfigMap larger than "
                         "1 MiB; put the catalogue on a volume instead (docs/deploy.md)")
    sys.stdout.write(text + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
