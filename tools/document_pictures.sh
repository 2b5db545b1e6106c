#!/usr/bin/env bash
# Makes the README's pictures of a PDF drawing on paper and of a datasheet: pistra-cli writes
# the two PDFs from the shipped catalogue, pdftoppm (poppler-utils) turns each page into a PNG.
# Usage: tools/document_pictures.sh PISTRA_CLI [OUTPUT_FOLDER]
#   writes OUTPUT_FOLDER/pdf-page.png and OUTPUT_FOLDER/datasheet.png (default docs/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cli=${1:?usage: tools/document_pictures.sh PISTRA_CLI [OUTPUT_FOLDER]}
cli=$(realpath "$cli")
out=$(realpath -m "${2:-$root/docs}")
page_part=${PISTRA_PAGE_PART:-1500D01-01A}
sheet_part=${PISTRA_SHEET_PART:-1500D02-02A}
# Enough pixels to read the title block in a README; line drawings stay small as PNG.
dpi=${PISTRA_PICTURE_DPI:-110}

command -v pdftoppm >/dev/null || { echo "pdftoppm is missing (Debian: poppler-utils)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The drawing on the inch catalogue's automatic paper; the datasheet of a cylinder that
# several accessories fit, in millimetres: one picture of each kind of sheet.
"$cli" --data "$root/catalog" draw "$page_part" --pdf "$work/page.pdf" >/dev/null
"$cli" --data "$root/catalog" draw "$sheet_part" --datasheet "$work/datasheet.pdf" --units mm \
  >/dev/null

for name in page datasheet; do
  pdftoppm -png -r "$dpi" -singlefile -f 1 -l 1 "$work/$name.pdf" "$work/$name"
done
cp "$work/page.png" "$out/pdf-page.png"
cp "$work/datasheet.png" "$out/datasheet.png"
echo "$out/pdf-page.png"
echo "$out/datasheet.png"
