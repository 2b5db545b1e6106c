#!/usr/bin/env bash
# LibreCAD draws the hidden lines of a CAD-ready DXF dashed: pistra-cli draws 1500D01-01A in
# both DXF formats, LibreCAD prints each to PDF, and the page, turned into pixels, is searched
# for a blue line broken into regular dashes. The CAD-ready file must show one (and a solid
# black outline beside it, so the pixels are fine enough to tell); the entities-only file has
# no layer table, so its hidden lines are neither blue nor dashed and must show none.
# usage: librecad_dashes_hidden.sh PISTRA_CLI CATALOGUE_DIR PYTHON
set -euo pipefail
cli=$1 catalogue=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work"

# Prints "dashed N", "solid" or "none" for the page of one PDF.
find_dashes() {
  local pdf=$1 dir
  dir=$(dirname "$pdf")
  # Where the blue is: the whole page, about 800 pixels wide.
  local width_pts
  width_pts=$(pdfinfo "$pdf" | awk '/^Page size:/ {print $3}')
  local dpi
  dpi=$("$python" -c "print(max(1, round(800 * 72 / float('$width_pts'))))")
  pdftoppm -r "$dpi" -singlefile "$pdf" "$dir/overview"
  local box
  box=$("$python" - "$dir/overview.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
assert magic == b"P6" and depth == b"255", "unexpected picture format"
w, h = map(int, size.split())
xs, ys = [], []
for i in range(w * h):
    r, g, b = pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]
    if b > 150 and r < 110 and g < 110:
        xs.append(i % w)
        ys.append(i // w)
print("%d %d %d %d" % (min(xs), min(ys), max(xs), max(ys)) if xs else "none")
PY
)
  if [ "$box" = none ]; then echo none; return; fi
  # The blue part of the page, eight times finer, with a margin.
  local zoom=8 x0 y0 x1 y1
  read -r x0 y0 x1 y1 <<<"$box"
  local cx=$(( (x0 > 4 ? x0 - 4 : 0) * zoom )) cy=$(( (y0 > 4 ? y0 - 4 : 0) * zoom ))
  local cw=$(( (x1 - x0 + 9) * zoom )) ch=$(( (y1 - y0 + 9) * zoom ))
  pdftoppm -r $(( dpi * zoom )) -x "$cx" -y "$cy" -W "$cw" -H "$ch" -singlefile "$pdf" "$dir/detail"
  "$python" - "$dir/detail.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
w, h = map(int, size.split())

def runs(row, wanted):
    """(start, length) of every run of wanted pixels along one row or column."""
    found, start = [], None
    for i, p in enumerate(row + [None]):
        if p is not None and wanted(p):
            if start is None:
                start = i
        elif start is not None:
            found.append((start, i - start))
            start = None
    return found

def pixel(x, y):
    i = 3 * (y * w + x)
    return pixels[i], pixels[i + 1], pixels[i + 2]

blue = lambda p: p[2] > 150 and p[0] < 110 and p[1] < 110
black = lambda p: max(p) < 90
lines = [[pixel(x, y) for x in range(w)] for y in range(h)]
lines += [[pixel(x, y) for y in range(h)] for x in range(w)]

# A dashed line: at least six dashes in a row, each dash and each gap at least two pixels,
# dashes of one length within a pixel or two, gaps no longer than three dashes.
best = 0
for line in lines:
    dashes = [r for r in runs(line, blue) if r[1] >= 2]
    for k in range(len(dashes)):
        count = 1
        for a, b in zip(dashes[k:], dashes[k + 1:]):
            gap = b[0] - (a[0] + a[1])
            if gap < 2 or gap > 3 * a[1] or abs(a[1] - b[1]) > 2:
                break
            count += 1
        best = max(best, count)
longest_black = max((r[1] for line in lines for r in runs(line, black)), default=0)
longest_blue = max((r[1] for line in lines for r in runs(line, blue)), default=0)
if best >= 6 and longest_black > 10 * longest_blue:
    print("dashed %d" % best)
else:
    print("solid (%d dashes in a row, blue run %d, black run %d)" % (best, longest_blue, longest_black))
PY
}

status=0
for format in cad minimal; do
  mkdir -p "$work/$format"
  dxf="$work/$format/drawing.dxf"
  "$cli" --data "$catalogue" draw 1500D01-01A --dxf-format "$format" --dxf "$dxf" >/dev/null
  # On a file it cannot read LibreCAD waits on a dialog: never let it hang the suite.
  if ! timeout 60 librecad dxf2pdf -a -t "$work/$format" "$dxf" >"$work/$format/librecad.log" 2>&1; then
    echo "$format: LibreCAD failed or hung"; cat "$work/$format/librecad.log"; status=1; continue
  fi
  [ -s "$work/$format/drawing.pdf" ] || { echo "$format: LibreCAD wrote no PDF"; status=1; continue; }
  found=$(find_dashes "$work/$format/drawing.pdf")
  echo "$format: hidden lines $found"
  case "$format:$found" in
    cad:dashed*|minimal:none) ;;
    *) status=1 ;;
  esac
done
exit $status
