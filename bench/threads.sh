#!/usr/bin/env bash
# backplot-render with --threads 1 (line by line) and with the default
# threads, side by side, against `wc -l` on the same file in the same run:
# the generated program at 100 000, 2 000 000 and 8 000 000 lines, the
# corpus programs joined to 2 000 000 lines (when ../shared/corpus is
# there), and the 2 000 000-line program with CR LF line ends.
#
#   bash bench/threads.sh [--reps N] [--sizes "N ..."]
#
# BENCH_BUILD as in bench/run.sh; BACKPLOT_THREADS, when set, is the default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
. "$root/bench/common.sh"
reps=9
sizes="100000 2000000 8000000"
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    *) echo "usage: bash bench/threads.sh [--reps N] [--sizes \"N ...\"]" >&2; exit 2 ;;
  esac
done
buildbench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

inputs=()
for n in $sizes; do
  "$build/gencam" "$n" 1 "$tmp/cam-$n.h"
  inputs+=("cam-$n.h")
done
corpus=$root/../shared/corpus
if [ -d "$corpus" ]; then
  : >"$tmp/corpus.h"
  while [ "$(wc -l <"$tmp/corpus.h")" -lt 2000000 ]; do
    for f in "$corpus"/*; do [ "$(basename "$f")" = PROVENANCE.md ] || cat "$f" >>"$tmp/corpus.h"; done
  done
  head -n 2000000 "$tmp/corpus.h" >"$tmp/corpus-2M.h" && rm "$tmp/corpus.h"
  inputs+=("corpus-2M.h")
fi
[ -f "$tmp/cam-2000000.h" ] || "$build/gencam" 2000000 1 "$tmp/cam-2000000.h"
sed 's/$/\r/' "$tmp/cam-2000000.h" >"$tmp/crlf-2M.h"
inputs+=("crlf-2M.h")


echo "machine: $(nproc) CPUs online ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1));" \
  "default threads: ${BACKPLOT_THREADS:-the CPUs the process may use}; medians of $reps"
printf '%-18s %8s %8s | %9s %6s %8s | %9s %6s %8s\n' file MB "wc ms" "t1 ms" ratio "t1 KiB" "dflt ms" ratio "dflt KiB"
for name in "${inputs[@]}"; do
  f=$tmp/$name
  cat "$f" >/dev/null
  "$build/backplot-render" --threads 1 "$f" >/dev/null
  "$build/backplot-render" "$f" >/dev/null
  : >"$tmp/wc"; : >"$tmp/t1"; : >"$tmp/td"
  for ((i = 0; i < reps; i++)); do
    "$build/timeit" wc -l "$f" 2>>"$tmp/wc" >/dev/null
    "$build/timeit" "$build/backplot-render" --threads 1 "$f" 2>>"$tmp/t1" >/dev/null
    "$build/timeit" "$build/backplot-render" "$f" 2>>"$tmp/td" >/dev/null
  done
  cat "$tmp/t1" "$tmp/td" | awk '$3 != 0 {bad = 1} END {exit !bad}' && { echo "backplot-render failed on $name" >&2; exit 1; }
  w=$(awk '{print $1}' "$tmp/wc" | median)
  a=$(awk '{print $1}' "$tmp/t1" | median)
  b=$(awk '{print $1}' "$tmp/td" | median)
  ak=$(awk '{print $2}' "$tmp/t1" | sort -g | tail -1)
  bk=$(awk '{print $2}' "$tmp/td" | sort -g | tail -1)
  awk -v n="$name" -v s="$(stat -c %s "$f")" -v w="$w" -v a="$a" -v b="$b" -v ak="$ak" -v bk="$bk" 'BEGIN {
    printf "%-18s %8.1f %8.2f | %9.2f %6.1f %8d | %9.2f %6.1f %8d\n", n, s / 1e6, w * 1e3, a * 1e3, a / w, ak, b * 1e3, b / w, bk }'
done
