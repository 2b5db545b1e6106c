#!/usr/bin/env bash
# Each program's manual page renders without a warning and names every option the program's
# own help lists (for pistra-cli, that of each command too).
# Usage: man_pages_test.sh MAN1_DIR NAME=PROGRAM...
set -euo pipefail
man1=$1
shift
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

for entry in "$@"; do
  name=${entry%%=*}
  program=${entry#*=}
  page="$man1/$name.1"
  [ -f "$page" ] || { fail "$name has no manual page at $page"; continue; }

  warnings=$(groff -man -ww -z "$page" 2>&1 || true)
  [ -z "$warnings" ] || fail "$name.1: groff warns: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$name.1: man warns: $warnings"

  help=$("$program" --help)
  if [ "$name" = pistra-cli ]; then
    for command in check draw accessories catalog-check batch check-shards; do
      help+=$'\n'$("$program" "$command" --help 2>/dev/null || true)
    done
  fi
  text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
  options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
  [ -n "$options" ] || fail "$name --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text" ||
      fail "$name.1 does not document $option"
  done
  echo "ok: $name.1 ($(wc -w <<<"$options") options)"
done
exit $failed
