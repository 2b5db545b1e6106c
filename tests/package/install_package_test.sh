#!/usr/bin/env bash
# Builds the Debian package from a release build in build-package/, installs it as a user
# would, checks the installed programs, manual pages, desktop entry (and the server's unit
# when the server is built), then removes the package and checks that nothing is left.
# It changes the machine's installed packages, so it needs root; without root it says so and
# stops. The package never stays installed, whatever fails on the way.
# Usage: tests/package/install_package_test.sh   (from anywhere in the source tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-package"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the package install test installs and removes a Debian package and needs" \
    "root (CI runs it as root): sudo tests/package/install_package_test.sh"
  exit 0
fi

# One package test at a time on a machine, whichever checkout runs it.
exec 9>/tmp/pistra-package-test.lock
flock 9

if dpkg-query -W -f='${db:Status-Status}' pistra 2>/dev/null | grep -q '^installed$'; then
  echo "SKIPPED: a pistra package is already installed on this machine; the test will not" \
    "replace or remove it"
  exit 0
fi

scratch=$(mktemp -d)
installed_by_us=0
cleanup() {
  if [ "$installed_by_us" -eq 1 ]; then
    echo "removing the package after a failure"
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pistra >/dev/null 2>&1 ||
      dpkg --purge pistra >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== building the package in build-package/"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPISTRA_TESTS=OFF -DPISTRA_BENCH=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/pistra_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/pistra_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$build"/*.deb 2>/dev/null)"

# The dependencies are what dpkg-shlibdeps found for the linked libraries.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
  grep -qxF "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done
echo "ok: $(basename "$deb"), Depends: $depends"

# Some minimal images keep dpkg from unpacking manual pages at all (path-exclude in
# /etc/dpkg/dpkg.cfg.d/); then every package's pages are missing, not only ours. Say so, and
# let ours through for this test so that the page the package carries is still checked.
dpkg_options=()
if grep -rqsE '^path-exclude[= ]+/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/; then
  echo "NOTE: dpkg on this machine is set to leave out /usr/share/man" \
    "($(grep -rlsE '^path-exclude[= ]+/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/ |
      tr '\n' ' '));" "the test installs pistra's own pages regardless"
  dpkg_options=(-o 'DPkg::Options::=--path-include=/usr/share/man/man1/pistra*')
fi

echo "== installing"
installed_by_us=1
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${dpkg_options[@]}" \
  "$deb" >/dev/null
mapfile -t files < <(dpkg -L pistra)

# The installed programs, run from a folder that holds no catalogue.
mkdir -p "$scratch/elsewhere"
cd "$scratch/elsewhere"
# The version, the commit, then the revision of the catalogue the program would use: the
# installed one.
[ "$(pistra-cli --version | head -1)" = "pistra-cli $version" ] ||
  fail "pistra-cli --version: $(pistra-cli --version)"
pistra-cli --version | grep -qE '^catalogue [0-9]{4}-[0-9]{2}-[0-9]{2}\.[0-9a-f]{8} /usr/share/pistra/catalog$' ||
  fail "pistra-cli --version names no installed catalogue: $(pistra-cli --version)"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM pistra --version)" = "pistra $version" ] ||
  fail "pistra --version"
[ "$(command -v pistra-cli)" = /usr/bin/pistra-cli ] || fail "pistra-cli is not /usr/bin/pistra-cli"
pistra-cli draw 1500D01-01A --dxf drawn.dxf >/dev/null || fail "the installed pistra-cli cannot draw"
"$build/src/app/pistra-cli" --data "$root/catalog" draw 1500D01-01A --dxf expected.dxf >/dev/null
cmp -s drawn.dxf expected.dxf || fail "the installed pistra-cli draws something else"
# Pictures and solid models: pistra-cli hands them to its full program in /usr/lib/pistra.
dpkg -L pistra | grep -qxF /usr/lib/pistra/pistra-cli-full ||
  fail "the package holds no /usr/lib/pistra/pistra-cli-full"
pistra-cli draw 1500D01-01A --png drawn.png >/dev/null || fail "the installed pistra-cli cannot draw a PNG"
"$build/src/app/pistra-cli" --data "$root/catalog" draw 1500D01-01A --png expected.png >/dev/null
cmp -s drawn.png expected.png || fail "the installed pistra-cli's PNG differs from the build's"
pistra-cli draw 1500D01-01A --stl drawn.stl >/dev/null || fail "the installed pistra-cli cannot make an STL"
[ -s drawn.stl ] || fail "the installed pistra-cli wrote an empty STL"
echo "ok: pistra-cli and pistra run from $PWD"

for page in pistra-cli pistra; do
  found=$(man -w "$page") || fail "man -w $page finds no page"
  [ "$found" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $found"
done
entry=/usr/share/applications/pistra.desktop
desktop-file-validate "$entry" || fail "$entry is not valid"
[ -f /usr/share/icons/hicolor/scalable/apps/pistra.svg ] || fail "no icon"
echo "ok: manual pages and desktop entry"

# The binaries name neither the source nor the build folder.
for program in /usr/bin/pistra /usr/bin/pistra-cli /usr/bin/pistra-server \
  /usr/lib/pistra/pistra-cli-full; do
  [ -e "$program" ] || continue
  for folder in "$root" "$build"; do
    ! strings "$program" | grep -qF "$folder" || fail "$program names $folder"
  done
done
echo "ok: the programs name no folder of the build"

server=0
if [ -n "$(find "$build/src" -type f -name pistra-server -perm -u+x)" ]; then
  server=1
  [ -x /usr/bin/pistra-server ] || fail "the server was built but not installed"
  [ "$(pistra-server --version | head -1)" = "pistra-server $version" ] ||
    fail "pistra-server --version: $(pistra-server --version)"
  unit=/usr/lib/systemd/system/pistra-server.service
  complaints=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $complaints"
  [ -z "$complaints" ] || fail "systemd-analyze verify: $complaints"
  ! ls /etc/systemd/system/*.wants/pistra-server.service >/dev/null 2>&1 ||
    fail "installing enabled the service"
  [ -f /etc/default/pistra-server ] || fail "no /etc/default/pistra-server"
  man -w pistra-server >/dev/null || fail "man -w pistra-server finds no page"
  /usr/bin/python3 "$root/tests/package/server_answers.py" /usr/bin/pistra-server \
    /usr/share/pistra/catalog
  echo "ok: pistra-server, its unit (not enabled) and its page"
fi

echo "== removing"
cd /
apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pistra >/dev/null
installed_by_us=0
! dpkg-query -W -f='${db:Status-Status}' pistra 2>/dev/null | grep -q installed ||
  fail "pistra is still installed"
left=()
for f in "${files[@]}"; do
  case $f in
    /usr/share/pistra* | /usr/share/doc/pistra* | /usr/lib/pistra* | */pistra | */pistra-cli | \
      */pistra-server | \
      */pistra*.1.gz | */pistra.desktop | */pistra.svg | */pistra-server.service | \
      /etc/default/pistra-server)
      [ ! -e "$f" ] || left+=("$f")
      ;;
    *)
      # A folder other packages share (/usr/bin, /usr/share/man/man1...); never a file.
      [ ! -e "$f" ] || [ -d "$f" ] || left+=("$f")
      ;;
  esac
done
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
[ ! -e /usr/share/pistra ] || fail "/usr/share/pistra is left behind"
[ ! -e /usr/lib/pistra ] || fail "/usr/lib/pistra is left behind"
echo "ok: removed, nothing left ($([ $server -eq 1 ] && echo "server included" || echo "no server built"))"
