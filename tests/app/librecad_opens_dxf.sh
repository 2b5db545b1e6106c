#!/usr/bin/env bash
# Draws a few cylinders of the shipped catalogue with pistra-cli, has LibreCAD print each DXF
# to PDF and checks that the page, turned into pixels, carries the drawing (not a blank page).
# usage: librecad_opens_dxf.sh PISTRA_CLI CATALOGUE_DIR PYTHON
set -euo pipefail
cli=$1 catalogue=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work"

status=0
for part in 1500D01-01A 1500D02-02A 1500D03-01A; do
  mkdir -p "$work/$part"
  dxf="$work/$part/drawing.dxf"
  "$cli" --data "$catalogue" draw "$part" --dxf "$dxf" >/dev/null
  # On a file it cannot read LibreCAD waits on a dialog: never let it hang the suite.
  if ! timeout 60 librecad dxf2pdf -a -t "$work/$part" "$dxf" >"$work/$part/librecad.log" 2>&1; then
    echo "$part: LibreCAD failed or hung"; cat "$work/$part/librecad.log"; status=1; continue
  fi
  pdf="$work/$part/drawing.pdf"
  [ -s "$pdf" ] || { echo "$part: LibreCAD wrote no PDF"; status=1; continue; }
  pdftoppm -gray -r 40 -singlefile "$pdf" "$work/$part/page"
  inked=$("$python" - "$work/$part/page.pgm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
assert magic == b"P5" and depth == b"255", "unexpected picture format"
print(sum(1 for b in pixels if b < 200))
PY
)
  echo "$part: $inked dark pixels"
  # A cylinder with its dimensions inks thousands of pixels at this resolution.
  if [ "$inked" -lt 500 ]; then echo "$part: the page is blank"; status=1; fi
done
exit $status
