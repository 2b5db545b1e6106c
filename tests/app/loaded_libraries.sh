#!/usr/bin/env bash
# pistra-cli maps Qt Gui only for a picture and the geometry kernel's libraries only for a
# solid model: the dynamic loader's own account (LD_DEBUG=files) of every library each
# command opens, the program's own and those of the program it hands over to. A picture, PDF
# or datasheet maps Qt Gui and no kernel library; a model maps the kernel. Each command must
# write its file, which also shows the account is read right.
# Usage: loaded_libraries.sh PISTRA_CLI CATALOG
set -euo pipefail
cli=$1
catalog=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

part=1500D01-01A
gui='file=libQt6Gui\.so'
kernel='file=libTK[A-Za-z0-9]*\.so'
# command line | libraries expected: none, gui (Qt Gui, no kernel) or kernel | file it writes
cases=(
  "--version|none|"
  "check $part|none|"
  "check $part --explain|none|"
  "accessories $part|none|"
  "draw $part --dxf $scratch/a.dxf|none|$scratch/a.dxf"
  "draw $part --dxf $scratch/c.dxf --dxf-format cad --units mm|none|$scratch/c.dxf"
  "batch $scratch/list --out $scratch/dxf --formats dxf,dxf-cad|none|$scratch/dxf/$part.dxf"
  "draw $part --png $scratch/a.png|gui|$scratch/a.png"
  "draw $part --svg $scratch/a.svg|gui|$scratch/a.svg"
  "draw $part --dxf $scratch/p.dxf --pdf $scratch/a.pdf|gui|$scratch/a.pdf"
  "draw $part --datasheet $scratch/d.pdf|gui|$scratch/d.pdf"
  "batch $scratch/list --out $scratch/svg --formats dxf,svg,pdf|gui|$scratch/svg/$part.svg"
  "draw $part --dxf $scratch/b.dxf --stl $scratch/b.stl|kernel|$scratch/b.stl"
  "draw $part --png $scratch/m.png --step $scratch/m.step|kernel|$scratch/m.step"
)
echo "$part" >"$scratch/list"

for c in "${cases[@]}"; do
  IFS='|' read -r line expected file <<<"$c"
  read -ra words <<<"$line"
  log="$scratch/loader.log"
  status=0
  LD_DEBUG=files "$cli" --data "$catalog" "${words[@]}" >/dev/null 2>"$log" || status=$?
  if [ "$status" -ne 0 ]; then
    fail "pistra-cli $line: exit $status"
    grep -v 'file=\|^ *[0-9]*:\s*$' "$log" >&2 || true
    continue
  fi
  before=$failures
  # The loader's account must be there at all, or "nothing heavy" would prove nothing.
  grep -qE 'file=libc\.so' "$log" || fail "pistra-cli $line: no account of the loader read"
  loaded=$( (grep -oE "$gui|$kernel" "$log" || true) | sed "s/^file=//" | sort -u | tr "\n" " ")
  has_gui=$(grep -cE "$gui" "$log" || true)
  has_kernel=$(grep -cE "$kernel" "$log" || true)
  case $expected in
    none) [ -z "$loaded" ] || fail "pistra-cli $line maps $loaded" ;;
    gui)
      [ "$has_gui" -gt 0 ] || fail "pistra-cli $line maps no Qt Gui, yet should draw with it"
      [ "$has_kernel" -eq 0 ] || fail "pistra-cli $line maps the geometry kernel: $loaded" ;;
    kernel) [ "$has_kernel" -gt 0 ] || fail "pistra-cli $line maps no kernel library" ;;
  esac
  if [ -n "$file" ] && [ ! -s "$file" ]; then fail "pistra-cli $line wrote no $file"; fi
  [ "$failures" -ne "$before" ] || echo "ok: pistra-cli $line (${loaded:-no Qt Gui, no kernel})" | cut -c1-160
done
[ "$failures" -eq 0 ]
