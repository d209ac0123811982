#!/usr/bin/env bash
# The page against the native runner on generated CAM programs: the time
# from the start of a run to its first End (extents pass and the first
# drawing) in headless Chromium, against backplot-render's whole run of the
# same file with --threads 1, as the page reads on one thread (which ends
# at that End: its exhausted key script answers ESC),
# and the WebAssembly heap after it. The page runs the passes the native
# program runs: its diagnostics list comes from the run's extents pass.
#
#   bash bench/web.sh [--reps N] [--sizes "10000 2000000"] [--readings "letters geometry"]
#
# Needs the page (bash tools/web.sh) and puppeteer-core (tools/ci/60-web.sh
# puts it into build-web/test-driver); BENCH_BUILD as in bench/run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
. "$root/bench/common.sh"
web=${BUILD_WEB:-$root/build-web}
reps=5
sizes="10000 2000000"
readings="letters geometry"
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --readings) readings=$2; shift 2 ;;
    *) echo "usage: bash bench/web.sh [--reps N] [--sizes \"N ...\"] [--readings \"letters geometry\"]" >&2; exit 2 ;;
  esac
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target backplot-render gencam timeit >/dev/null
[ -f "$web/backplot.wasm" ] || bash "$root/tools/web.sh" >/dev/null
driver=$web/test-driver/node_modules
[ -d "$driver/puppeteer-core" ] || { echo "no puppeteer-core in $driver: run tools/ci/60-web.sh once" >&2; exit 1; }

tmp=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
# The page's files and the programs, served from one folder.
mkdir -p "$tmp/site"
for f in index.html page.js backplot.js backplot.wasm; do ln -s "$web/$f" "$tmp/site/$f"; done
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)
"$py" "$root/tests/web/serve.py" "$tmp/site" >"$tmp/port" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.1; done
port=$(cat "$tmp/port")
chromium=$(command -v chromium)

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -1)
echo "machine: $(nproc) cores, ${model:-unknown CPU}; $("$chromium" --version 2>/dev/null); median of $reps runs"
printf '%-9s %9s %7s %11s %9s %7s %10s\n' reading lines MB "native ms" "page ms" ratio "heap MiB"
for n in $sizes; do
  file=$tmp/site/cam-$n.h
  "$build/gencam" "$n" 1 "$file"
  for reading in $readings; do
    flag=""
    [ $reading = geometry ] && flag=--geometry
    "$build/backplot-render" --threads 1 $flag "$file" >/dev/null 2>&1
    : >"$tmp/native"
    for ((i = 0; i < reps; i++)); do
      "$build/timeit" "$build/backplot-render" --threads 1 $flag "$file" 2>"$tmp/one" >/dev/null
      tail -1 "$tmp/one" >>"$tmp/native"
    done
    nat=$(awk '{print $1 * 1000}' "$tmp/native" | median)
    NODE_PATH=$driver node "$root/bench/web.js" "http://127.0.0.1:$port/?url=cam-$n.h" "$chromium" \
      "$tmp/profile-$n-$reading" $reading "$reps" >"$tmp/page"
    pg=$(awk '{print $1}' "$tmp/page" | median)
    heap=$(awk '{print $2}' "$tmp/page" | sort -g | tail -1)
    awk -v r=$reading -v n="$n" -v b="$(stat -c %s "$file")" -v a="$nat" -v p="$pg" -v h="$heap" 'BEGIN {
      printf "%-9s %9d %7.1f %11.1f %9.1f %7.2f %10.1f\n", r, n, b / 1e6, a, p, p / a, h / 1048576 }'
  done
  rm -f "$file"
done
