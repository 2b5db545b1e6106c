#!/usr/bin/env bash
# A copy of pistra-cli whose library folder lacks runnable full and pictures programs still
# checks and draws DXF files; a picture or a solid model is then refused with exit 2 and a
# message that names the program it looked for (the pictures program for pictures, the full
# program for models), and nothing is written.
# Usage: full_program_missing.sh PISTRA_CLI CATALOG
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
mkdir -p "$scratch/bin" "$scratch/lib/pistra" "$scratch/out"
cp "$cli" "$scratch/bin/pistra-cli"
copy="$scratch/bin/pistra-cli"
full="$scratch/lib/pistra/pistra-cli-full"
pictures="$scratch/lib/pistra/pistra-cli-pictures"

# What lies where the full program should: nothing, a file that may not be run, a file that
# is no program.
setups=(missing not-executable not-a-program)
for setup in "${setups[@]}"; do
  for program in "$full" "$pictures"; do
    rm -f "$program"
    case $setup in
      missing) ;;
      not-executable) cp "$cli" "$program" && chmod -x "$program" ;;
      not-a-program) printf 'not a program\n' >"$program" && chmod +x "$program" ;;
    esac
  done
  (cd "$scratch/out" && "$copy" --data "$catalog" check "$part" >/dev/null) ||
    fail "$setup: check needs no full program"
  (cd "$scratch/out" && "$copy" --data "$catalog" draw "$part" --dxf a.dxf >/dev/null) ||
    fail "$setup: draw --dxf needs no full program"
  for c in "--png p.png|$pictures" "--stl p.stl|$full" "--dxf p.dxf --pdf p.pdf|$pictures" \
           "--png p.png --step p.step|$full"; do
    IFS='|' read -r asked wanted <<<"$c"
    read -ra words <<<"$asked"
    status=0
    (cd "$scratch/out" && "$copy" --data "$catalog" draw "$part" "${words[@]}" \
      >/dev/null 2>"$scratch/err") || status=$?
    [ "$status" -eq 2 ] || fail "$setup, draw $asked: exit $status, not 2"
    grep -qF "$wanted" "$scratch/err" ||
      fail "$setup, draw $asked: the message names no $wanted: $(cat "$scratch/err")"
    [ -z "$(ls "$scratch/out" | grep '^p\.')" ] || fail "$setup, draw $asked: wrote a file"
  done
  status=0
  echo "$part" | "$copy" --data "$catalog" batch - --out "$scratch/batch" --formats png \
    >/dev/null 2>"$scratch/err" || status=$?
  [ "$status" -eq 2 ] && grep -qF "$pictures" "$scratch/err" ||
    fail "$setup, batch --formats png: exit $status: $(cat "$scratch/err")"
  echo "ok: $setup"
done
[ "$failures" -eq 0 ]
