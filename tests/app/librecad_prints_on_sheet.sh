#!/usr/bin/env bash
# LibreCAD prints a CAD-ready DXF on the sheet the file names: pistra-cli draws a long and a
# short cylinder and an accessory as CAD DXFs in inches (Letter) and millimetres (A4, and an
# inch file asked for on Tabloid), LibreCAD prints each to PDF fitted to its paper, and
# the page must be that sheet with the whole drawing on it (fitted inside 10 mm margins): its lines and texts, blue hidden
# lines among them, clear of the page's edges. The entities-only file has no layer table, so
# its hidden lines are not blue.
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

status=0
# part | format | units | paper option | page width and height in points
cases=(
  "3000D01-12A|cad|in||792|612"
  "0313D01-01A|cad|in||792|612"
  "M129003|cad|in||792|612"
  "1500D01-01A|cad|mm||842|595"
  "0313D01-01A|cad|mm||842|595"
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
  "$python" - "$w" "$h" "$pw" "$ph" "$x0" "$y0" "$x1" "$y1" "$blue" <<'PY' || status=1
import sys
w, h, pw, ph, x0, y0, x1, y1 = map(float, sys.argv[1:9])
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
for f in faults:
    print("  " + f)
sys.exit(1 if faults else 0)
PY
done
exit $status
