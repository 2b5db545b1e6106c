#!/bin/sh
# The desktop program answers --help, --version and a mistyped option where no display is:
# it prints, exits 0 (1 for the mistake) and never aborts on a missing window system.
# Usage: pistra_without_display.sh PISTRA VERSION
pistra=$1
version=$2
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$pistra" "$@" >"$out" 2>"$err"
}
for help in --help -h; do
  run "$help"
  code=$?
  [ "$code" -eq 0 ] || fail "pistra $help exited $code: $(cat "$err")"
  grep -q -- "--draw <PART>" "$out" || fail "pistra $help printed no option list: $(cat "$out")"
done
run --version
code=$?
[ "$code" -eq 0 ] || fail "pistra --version exited $code: $(cat "$err")"
[ "$(cat "$out")" = "pistra $version" ] || fail "pistra --version printed $(cat "$out")"
run --no-such-option
code=$?
[ "$code" -eq 1 ] || fail "pistra --no-such-option exited $code: $(cat "$err")"
grep -q "Unknown option 'no-such-option'" "$err" || fail "pistra --no-such-option said $(cat "$err")"
exit $status
