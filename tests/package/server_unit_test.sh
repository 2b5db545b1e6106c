#!/usr/bin/env bash
# The server's systemd unit as configured: systemd-analyze verify accepts it without a word
# of complaint (it checks that the program and the manual page exist too), and it keeps the
# settings that confine the service.
# Usage: server_unit_test.sh SYSTEMD_ANALYZE UNIT SERVER_PROGRAM MAN_DIR
set -euo pipefail
analyze=$1
unit=$2
server=$3
mandir=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The unit names the installed program; here it runs the one given.
mkdir -p "$scratch/bin"
ln -s "$server" "$scratch/bin/pistra-server"
sed -E "s|^ExecStart=[^ ]*/pistra-server|ExecStart=$scratch/bin/pistra-server|" "$unit" \
  >"$scratch/pistra-server.service"
grep -q "^ExecStart=$scratch/bin/pistra-server " "$scratch/pistra-server.service" ||
  fail "the unit has no ExecStart running pistra-server"

complaints=$(cd "$scratch" && MANPATH="$mandir" SYSTEMD_LOG_LEVEL=notice \
  "$analyze" verify "$scratch/pistra-server.service" 2>&1) || fail "verify: $complaints"
[ -z "$complaints" ] || fail "verify complains: $complaints"

for setting in DynamicUser=yes ProtectSystem=strict ProtectHome=read-only NoNewPrivileges=yes \
  Restart=on-failure 'EnvironmentFile=-/' 'Environment=PISTRA_LISTEN=127.0.0.1:8080' \
  'ExecStart=.* --listen \$\{PISTRA_LISTEN\}'; do
  grep -qE "^$setting" "$unit" || fail "the unit lacks $setting"
done
for forbidden in '^ReadWritePaths=' '^User=' '^StateDirectory=' '^CacheDirectory=' \
  '^LogsDirectory='; do
  ! grep -qE "$forbidden" "$unit" || fail "the unit gives the service somewhere to write"
done
echo "ok: $(basename "$unit")"
