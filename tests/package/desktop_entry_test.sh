#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate, starts the desktop program and names the
# icon that is installed beside it.
# Usage: desktop_entry_test.sh DESKTOP_FILE_VALIDATE PACKAGING_DIR
set -euo pipefail
validate=$1
dir=$2
entry="$dir/pistra.desktop"

complaints=$("$validate" "$entry" 2>&1) || { echo "FAIL: $complaints" >&2; exit 1; }
[ -z "$complaints" ] || { echo "FAIL: desktop-file-validate: $complaints" >&2; exit 1; }
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec | cut -d' ' -f1)" = pistra ] || { echo "FAIL: Exec does not start pistra" >&2; exit 1; }
icon=$(value Icon)
[ -f "$dir/$icon.svg" ] || { echo "FAIL: no icon $icon.svg for Icon=$icon" >&2; exit 1; }
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$dir/$icon.svg" ||
  { echo "FAIL: $icon.svg is not well-formed" >&2; exit 1; }
echo "ok: pistra.desktop and $icon.svg"
