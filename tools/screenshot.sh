#!/usr/bin/env bash
# Takes a screenshot of the desktop program showing a catalogue drawing, under a virtual X
# display, and saves it to docs/screenshot.png (or the file given as second argument).
# Usage: tools/screenshot.sh [PART-NUMBER] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

part=${1:-1500D01-01A}
out=${2:-docs/screenshot.png}
build=${PISTRA_SCREENSHOT_BUILD:-build}

scripts/deps
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPISTRA_BENCH=OFF >/dev/null
cmake --build "$build" --target pistra -j2

mkdir -p "$(dirname "$out")"
# A real X server (not the offscreen platform) so that the menus and fonts look as a user
# sees them; no window manager, so the picture is the window's inside with its menu bar.
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  env QT_QPA_PLATFORM=xcb "$build/src/app/pistra" --data "$root/catalog" --draw "$part" \
  --screenshot "$out"
echo "$out"
