#!/usr/bin/env bash
# The page: installs what the WebAssembly build needs (only what is missing,
# as tools/deps.sh does), builds backplot into build-web/ (index.html,
# page.js, backplot.js, backplot.wasm), and with `serve` serves that folder
# on http://127.0.0.1:8000/ (PORT overrides) until interrupted.
#
#   bash tools/web.sh [serve]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh emscripten node-acorn cmake python3
# Debian's emscripten finds its JavaScript optimizer's parser (acorn) here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
build=${BUILD_WEB:-build-web}
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBACKPLOT_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
if [ "${1:-}" = serve ]; then
  port=${PORT:-8000}
  echo "backplot: http://127.0.0.1:$port/"
  cd "$build" && exec python3 -m http.server "$port" --bind 127.0.0.1
fi
