#!/usr/bin/env bash
# LibreCAD prints a CAD-ready DXF on the sheet the file names: pistra-cli draws a long and a
# short cylinder and an accessory as CAD DXFs in inches (Letter) and millimetres (A4, and an
# inch file asked for on Tabloid), LibreCAD prints each to PDF fitted to its paper, and
# the page must be that sheet with the whole drawing on it (fitted inside 10 mm margins): its lines and texts, blue hidden
# lines among them, clear of the page's edges. The hidden lines print dashed, the short ones
# too (a small part's are a few millimetres long on paper): read from the page's own path
# operators, every blue straight stroke is a dash no longer than 3 mm, and every hidden line
# 3 mm long or more is two dashes or more. The entities-only file has no layer table, so its
# hidden lines are not blue.
# usage: librecad_prints_on_sheet.sh PISTRA_CLI CATALOGUE_DIR PYTHON
set -euo pipefail
cli=$1 catalogue=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work"

# Prints "W H ink-left ink-top ink-right ink-bottom blue" of a PDF's page: its size in points,
# the box of its dark pixels in fractions of the page, and whether any pixel is blue.
page_of() {
  local pdf=$1 dir
  dir=$(dirname "$pdf")
  pdftoppm -r 50 -singlefile "$pdf" "$dir/page"
  "$python" - "$pdf" "$dir/page.ppm" <<'PY'
import subprocess, sys
info = subprocess.run(["pdfinfo", sys.argv[1]], capture_output=True, text=True).stdout
size = [l for l in info.splitlines() if l.startswith("Page size:")][0].split()
data = open(sys.argv[2], "rb").read()
magic, dims, depth, pixels = data.split(b"\n", 3)
w, h = map(int, dims.split())
xs, ys, blue = [], [], False
for i in range(w * h):
    r, g, b = pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]
    if min(r, g, b) < 200:
        xs.append(i % w)
        ys.append(i // w)
    if b > 150 and r < 110 and g < 110:
        blue = True
if not xs:
    print(size[2], size[4], "empty")
else:
    print(size[2], size[4], "%.3f %.3f %.3f %.3f" % (min(xs) / w, min(ys) / h, max(xs) / w,
          max(ys) / h), "blue" if blue else "noblue")
PY
}

# Prints "RUNS SHORT LONGEST SOLID" of a PDF's hidden lines: how many there are (blue straight
# strokes, those in one line and at most 1.6 mm apart taken as the dashes of one), how many are
# shorter than 12 mm, the longest dash in millimetres, and how many lines 3 mm long or more
# print as one stroke.
dashes_of() {
  "$python" - "$1" <<'PY'
import sys
from pdfminer.high_level import extract_pages
from pdfminer.layout import LTCurve

MM = 72 / 25.4
lines = {}
for page in extract_pages(sys.argv[1]):
    for o in page:
        c = o.stroking_color if isinstance(o, LTCurve) else None
        if c is None or len(o.pts) != 2 or not isinstance(c, (list, tuple)) or len(c) != 3:
            continue
        if not (c[2] > 0.6 and c[0] < 0.45 and c[1] < 0.45):
            continue
        (x0, y0), (x1, y1) = o.pts
        if abs(y0 - y1) < 0.2:
            lines.setdefault(("h", round(y0, 1)), []).append((min(x0, x1), max(x0, x1)))
        elif abs(x0 - x1) < 0.2:
            lines.setdefault(("v", round(x0, 1)), []).append((min(y0, y1), max(y0, y1)))
runs = []
for parts in lines.values():
    parts.sort()
    run = [parts[0]]
    for a, b in parts[1:]:
        if a - run[-1][1] < 1.6 * MM:
            run.append((a, b))
        else:
            runs.append(run)
            run = [(a, b)]
    runs.append(run)
length = [(r[-1][1] - r[0][0]) / MM for r in runs]
longest = max((b - a for r in runs for a, b in r), default=0) / MM
solid = sum(1 for r, l in zip(runs, length) if l >= 3 and len(r) == 1)
print(len(runs), sum(1 for l in length if l < 12), "%.2f" % longest, solid)
PY
}

status=0
# part | format | units | paper option | page width and height in points
cases=(
  "3000D01-12A|cad|in||792|612"
  "0313D01-01A|cad|in||792|612"
  "M129003|cad|in||792|612"
  "3000D01-12A|cad|mm||842|595"
  "1500D01-01A|cad|mm||842|595"
  "0313D01-01A|cad|mm||842|595"
  "M129003|cad|mm||842|595"
  "1500D01-01A|cad|in|tabloid|1224|792"
  "1500D01-01A|minimal|in||"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r part format units paper pw ph <<<"$c"
  n=$((n + 1))
  dir="$work/$n"
  mkdir -p "$dir"
  args=(--data "$catalogue" draw "$part" --dxf-format "$format" --units "$units" --dxf "$dir/drawing.dxf")
  [ -z "$paper" ] || args+=(--paper "$paper")
  "$cli" "${args[@]}" >/dev/null
  # On a file it cannot read LibreCAD waits on a dialog: never let it hang the suite.
  if ! timeout 60 librecad dxf2pdf -a -f 10,10,10,10 -t "$dir" "$dir/drawing.dxf" >"$dir/librecad.log" 2>&1; then
    echo "$c: LibreCAD failed or hung"; cat "$dir/librecad.log"; status=1; continue
  fi
  [ -s "$dir/drawing.pdf" ] || { echo "$c: LibreCAD wrote no PDF"; status=1; continue; }
  read -r w h x0 y0 x1 y1 blue <<<"$(page_of "$dir/drawing.pdf")"
  echo "$c: page $w x $h, drawing $x0 $y0 $x1 $y1, $blue"
  if [ "$format" = minimal ]; then
    [ "$blue" = noblue ] || { echo "  the entities-only file has blue lines"; status=1; }
    continue
  fi
  read -r runs short longest solid <<<"$(dashes_of "$dir/drawing.pdf")"
  echo "  $runs hidden lines, $short shorter than 12 mm, dashes up to $longest mm, $solid solid"
  "$python" - "$w" "$h" "$pw" "$ph" "$x0" "$y0" "$x1" "$y1" "$blue" "$runs" "$short" "$longest" \
    "$solid" <<'PY' || status=1
import sys
w, h, pw, ph, x0, y0, x1, y1 = map(float, sys.argv[1:9])
runs, short, longest, solid = int(sys.argv[10]), int(sys.argv[11]), float(sys.argv[12]), \
    int(sys.argv[13])
faults = []
if abs(w - pw) > 1 or abs(h - ph) > 1:
    faults.append("page %g x %g, not %g x %g" % (w, h, pw, ph))
# Fitted to the page, the drawing fills it one way and stays clear of every edge.
if not (0 < x0 and 0 < y0 and x1 < 1 and y1 < 1):
    faults.append("the drawing touches the page's edge")
if max(x1 - x0, y1 - y0) < 0.6:
    faults.append("the drawing fills too little of the page")
if sys.argv[9] != "blue":
    faults.append("no blue hidden lines")
# Every part here has hidden lines shorter than a dash of the plain HIDDEN linetype.
if short == 0:
    faults.append("no hidden line shorter than 12 mm on paper")
if longest > 3:
    faults.append("a hidden line prints a stroke %g mm long" % longest)
if solid:
    faults.append("%d hidden lines of 3 mm or more print solid" % solid)
for f in faults:
    print("  " + f)
sys.exit(1 if faults else 0)
PY
done
exit $status
