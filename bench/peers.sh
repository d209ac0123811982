#!/usr/bin/env bash
# backplot beside two G-code tool-path libraries of npm, gcode-parser and
# gcode-toolpath, on the benchmark program written as G-code
# (bench/togcode.awk): time and peak memory of each, medians of REPS runs.
#
#   bash bench/peers.sh [--lines N] [--reps R]
#
# Needs node and npm (Debian: apt-get install nodejs npm); the two packages
# are installed with npm into a temporary folder, removed at the end, never
# into the tree. BENCH_BUILD as in bench/run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
. "$root/bench/common.sh"
lines=2000000
reps=3
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    *) echo "usage: bash bench/peers.sh [--lines N] [--reps R]" >&2; exit 2 ;;
  esac
done
command -v node >/dev/null && command -v npm >/dev/null ||
  { echo "peers.sh: node and npm are needed (apt-get install nodejs npm)" >&2; exit 1; }
buildbench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm install --no-audit --no-fund --silent gcode-parser gcode-toolpath >/dev/null)
cp "$root/bench/peers.js" "$tmp/"
"$build/gencam" "$lines" 1 "$tmp/cam.h"
awk -f "$root/bench/togcode.awk" "$tmp/cam.h" >"$tmp/cam.nc"
cat "$tmp/cam.h" "$tmp/cam.nc" >/dev/null
# name, then the command; prints name, median seconds, peak KiB
measure() {
  local name=$1; shift
  : >"$tmp/t"
  for ((i = 0; i < reps; i++)); do "$build/timeit" "$@" 2>>"$tmp/t" >/dev/null; done
  awk '$3 != 0 {bad = 1} END {exit !bad}' "$tmp/t" && { echo "$name failed" >&2; exit 1; }
  printf '%-34s %10.1f %10d\n' "$name" "$(awk '{print $1}' "$tmp/t" | median | awk '{print $1 * 1e3}')" \
    "$(awk '{print $2}' "$tmp/t" | sort -g | tail -1)"
}
echo "$lines lines: $(stat -c %s "$tmp/cam.h") bytes as Klartext, $(stat -c %s "$tmp/cam.nc") as G-code;" \
  "$(nproc) cores; medians of $reps"
printf '%-34s %10s %10s\n' program ms "peak KiB"
measure "wc -l" wc -l "$tmp/cam.h"
measure "backplot-render --threads 1" "$build/backplot-render" --threads 1 "$tmp/cam.h"
measure "backplot-render (default threads)" "$build/backplot-render" "$tmp/cam.h"
(cd "$tmp" && measure "gcode-parser (node)" node peers.js parser cam.nc)
(cd "$tmp" && measure "gcode-toolpath (node)" node peers.js toolpath cam.nc)
