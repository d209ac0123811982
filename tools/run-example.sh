#!/usr/bin/env bash
# Installs what is missing, builds, and runs the back-plotter on a bundled
# example. With a desktop (or a terminal) it is interactive: the name is
# typed for you, then use the keys at the End prompt; ESC quits. Without
# either it renders the example's views to out/ as PNG pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# Only the two programs it runs: no test, benchmark or fuzz target.
build=${BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target backplot backplot-render
example=examples/pocket.h
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -t 1 ]; then
  echo "$example" | "./$build/backplot"
else
  "./$build/backplot-render" --keys "t f s" --png out "$example"
  echo "pictures of $example written to out/"
fi
