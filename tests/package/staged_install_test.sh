#!/usr/bin/env bash
# Installs the build into a scratch root under two prefixes and runs the installed pistra-cli
# from an unrelated folder: it must find its own catalogue, draw exactly what the build-tree
# program draws from the source catalogue, and keep doing so after the install is moved.
# Usage: staged_install_test.sh BUILD_DIR SOURCE_CATALOG BUILD_TREE_PISTRA_CLI gui|nogui
#                               server|noserver
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
catalog=$2
built_cli=$3
gui=$4
server=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

part=1500D01-01A
mkdir -p "$scratch/expected"
(cd "$scratch/expected" && "$built_cli" --data "$catalog" draw "$part" --dxf expected.dxf >/dev/null)
# Pictures and solid models come from pistra-cli's full program, which lies with the
# libraries: the installed one must be found from the installed pistra-cli.
if [ "$gui" = gui ]; then
  (cd "$scratch/expected" && "$built_cli" --data "$catalog" draw "$part" --png expected.png >/dev/null)
fi

# The installed layout holds these, relative to the prefix.
expected_files=(bin/pistra-cli lib/pistra/pistra-cli-full share/pistra/catalog/CYLINFO1.DAT
                share/man/man1/pistra-cli.1.gz)
if [ "$gui" = gui ]; then
  expected_files+=(bin/pistra share/applications/pistra.desktop
                   share/icons/hicolor/scalable/apps/pistra.svg share/man/man1/pistra.1.gz)
fi
if [ "$server" = server ]; then
  expected_files+=(bin/pistra-server share/man/man1/pistra-server.1.gz
                   lib/systemd/system/pistra-server.service)
fi

# Draws from a folder that holds no catalogue, with no --data, and compares with the build.
check_prefix() {
  local root=$1 label=$2
  for f in "${expected_files[@]}"; do
    [ -e "$root/$f" ] || fail "$label: $f was not installed"
  done
  [ ! -L "$root/share/pistra/catalog" ] || fail "$label: the catalogue is a link, not a copy"
  # Everything but the version control's own files.
  diff -r -x '.*' "$catalog" "$root/share/pistra/catalog" >/dev/null ||
    fail "$label: the installed catalogue differs from the shipped one"
  [ -z "$(find "$root/share/pistra" -name '.*')" ] || fail "$label: version control files installed"
  local elsewhere="$scratch/elsewhere"
  rm -rf "$elsewhere" && mkdir -p "$elsewhere"
  (cd "$elsewhere" && "$root/bin/pistra-cli" draw "$part" --dxf drawn.dxf >/dev/null) ||
    fail "$label: the installed pistra-cli could not draw $part without --data"
  cmp -s "$scratch/expected/expected.dxf" "$elsewhere/drawn.dxf" ||
    fail "$label: the installed pistra-cli drew something else than the build"
  if [ "$gui" = gui ]; then
    (cd "$elsewhere" && "$root/bin/pistra-cli" draw "$part" --png drawn.png >/dev/null) ||
      fail "$label: the installed pistra-cli could not draw $part as a picture"
    cmp -s "$scratch/expected/expected.png" "$elsewhere/drawn.png" ||
      fail "$label: the installed pistra-cli's picture differs from the build's"
  fi
  (cd "$elsewhere" && "$root/bin/pistra-cli" draw "$part" --stl drawn.stl >/dev/null) ||
    fail "$label: the installed pistra-cli could not make the solid model of $part"
  # A binary STL: an 80-byte header, the facet count, 50 bytes a facet.
  local facets
  facets=$(od -An -tu4 -j80 -N4 "$elsewhere/drawn.stl" | tr -d ' ')
  [ "$(stat -c %s "$elsewhere/drawn.stl")" -eq $((84 + 50 * facets)) ] && [ "$facets" -gt 0 ] ||
    fail "$label: the installed pistra-cli's STL is no whole binary STL"
  if [ "$server" = server ]; then
    /usr/bin/python3 "$here/server_answers.py" "$root/bin/pistra-server" \
      "$root/share/pistra/catalog" >/dev/null || fail "$label: the installed pistra-server"
  fi
  echo "ok: $label"
}

for prefix in /usr "/opt/pistra test"; do
  stage="$scratch/stage"
  rm -rf "$stage"
  DESTDIR="$stage" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null
  check_prefix "$stage$prefix" "installed under $prefix"
done

# The same install moved elsewhere as a whole still finds its catalogue.
mkdir -p "$scratch/moved here"
mv "$stage/opt/pistra test" "$scratch/moved here/pistra"
check_prefix "$scratch/moved here/pistra" "moved after installing"
