#!/usr/bin/env bash
# pistra-cli maps Qt Gui and the geometry kernel's libraries only for a picture or a solid
# model: the dynamic loader's own account (LD_DEBUG=files) of every library each command
# opens, the program's own and those of the program it hands over to. The picture and model
# commands must load them and write their files, which also shows the account is read right.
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
heavy='file=(libQt6Gui\.so|libTK[A-Za-z0-9]*\.so)'
# command line | heavy libraries expected | file it must write
cases=(
  "--version|no|"
  "check $part|no|"
  "check $part --explain|no|"
  "accessories $part|no|"
  "draw $part --dxf $scratch/a.dxf|no|$scratch/a.dxf"
  "draw $part --dxf $scratch/c.dxf --dxf-format cad --units mm|no|$scratch/c.dxf"
  "batch $scratch/list --out $scratch/dxf --formats dxf,dxf-cad|no|$scratch/dxf/$part.dxf"
  "draw $part --png $scratch/a.png|yes|$scratch/a.png"
  "draw $part --dxf $scratch/b.dxf --stl $scratch/b.stl|yes|$scratch/b.stl"
  "batch $scratch/list --out $scratch/svg --formats dxf,svg|yes|$scratch/svg/$part.svg"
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
  loaded=$( (grep -oE "$heavy" "$log" || true) | sed "s/^file=//" | sort -u | tr "\n" " ")
  if [ "$expected" = no ] && [ -n "$loaded" ]; then
    fail "pistra-cli $line maps $loaded"
  elif [ "$expected" = yes ] && [ -z "$loaded" ]; then
    fail "pistra-cli $line maps neither Qt Gui nor the kernel, yet should make its file with them"
  fi
  if [ -n "$file" ] && [ ! -s "$file" ]; then fail "pistra-cli $line wrote no $file"; fi
  [ "$failures" -ne "$before" ] || echo "ok: pistra-cli $line (${loaded:-no Qt Gui, no kernel})"
done
[ "$failures" -eq 0 ]
