#!/usr/bin/env bash
# Whole-run benchmark: backplot-render on generated CAM programs (extents
# pass + one plot pass + exit: the exhausted key script answers ESC at the
# first End prompt) against `wc -l` on the same file in the same run; then
# the micro-benchmarks.
#
#   bash bench/run.sh [--reps N] [--sizes "10000 100000 ..."] [--no-micro]
#
# BENCH_BUILD names the build folder (default: build-bench in the tree); it
# is configured as Release and brought up to date first unless BENCH_NOBUILD
# is set (the `bench` build target sets both).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
. "$root/bench/common.sh"
reps=7
sizes="10000 100000 1000000 2000000"
micro=1
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --no-micro) micro=0; shift ;;
    *) echo "usage: bash bench/run.sh [--reps N] [--sizes \"N ...\"] [--no-micro]" >&2; exit 2 ;;
  esac
done

if [ -z "${BENCH_NOBUILD:-}" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  micro=()
  grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt" 2>/dev/null && micro=(bench_micro)
  buildbench "${micro[@]}"
fi
buildtype=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
case $buildtype in
  Release|RelWithDebInfo) ;;
  *) echo "warning: $build is a '$buildtype' build; figures are only meaningful for Release or RelWithDebInfo" >&2 ;;
esac
for t in backplot-render gencam timeit; do
  [ -x "$build/$t" ] || { echo "missing $build/$t" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# median of the numbers on standard input

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -1)
echo "machine: $(nproc) cores, ${model:-unknown CPU}; build: $build ($buildtype); median of $reps runs"
printf '%10s %8s %10s %10s %7s %12s %9s %10s %10s\n' \
  lines MB "wc -l ms" "render ms" ratio "lines/s" "ns/line" "render KiB" "wc KiB"
fit=""
for n in $sizes; do
  file=$tmp/cam-$n.h
  "$build/gencam" "$n" 1 "$file"
  bytes=$(stat -c %s "$file")
  # Warm the page cache and both programs once, untimed.
  cat "$file" >/dev/null
  wc -l "$file" >/dev/null
  "$build/backplot-render" "$file" >/dev/null
  : >"$tmp/wc" ; : >"$tmp/render"
  for ((i = 0; i < reps; i++)); do
    "$build/timeit" wc -l "$file" 2>>"$tmp/wc" >/dev/null
    "$build/timeit" "$build/backplot-render" "$file" 2>>"$tmp/render" >/dev/null
  done
  if awk '$3 != 0 {bad = 1} END {exit !bad}' "$tmp/render"; then
    echo "backplot-render failed on $file" >&2
    exit 1
  fi
  wc_s=$(awk '{print $1}' "$tmp/wc" | median)
  r_s=$(awk '{print $1}' "$tmp/render" | median)
  r_kb=$(awk '{print $2}' "$tmp/render" | sort -g | tail -1)
  wc_kb=$(awk '{print $2}' "$tmp/wc" | sort -g | tail -1)
  awk -v n="$n" -v b="$bytes" -v w="$wc_s" -v r="$r_s" -v rk="$r_kb" -v wk="$wc_kb" 'BEGIN {
    printf "%10d %8.1f %10.2f %10.2f %7.1f %12.3g %9.1f %10d %10d\n",
      n, b / 1e6, w * 1e3, r * 1e3, r / w, n / r, r * 1e9 / n, rk, wk }'
  fit="$fit$n $r_s $wc_s"$'\n'
  rm -f "$file"
done

# Linearity: a least-squares line t = a + b n through the render medians,
# and how far each size lies from it.
printf '%s' "$fit" | awk '
  { n[NR] = $1; t[NR] = $2; w[NR] = $3; sn += $1; st += $2; snn += $1 * $1; snt += $1 * $2 }
  END {
    if (NR < 2) exit
    b = (NR * snt - sn * st) / (NR * snn - sn * sn); a = (st - b * sn) / NR
    printf "linear fit: %.2f ms + %.2f ns/line\n", a * 1e3, b * 1e9
    for (i = 1; i <= NR; i++) {
      f = a + b * n[i]
      printf "  %10d lines: %+.2f ms from the line (%+.1f%%)\n", n[i], (t[i] - f) * 1e3, (t[i] - f) / t[i] * 100
    }
    last = NR
    printf "at %d lines: render/wc -l = %.1f (the target at 2000000 lines: at most 15, aim for 8)\n", n[last], t[last] / w[last]
  }'

if [ "$micro" = 1 ] && [ -x "$build/bench_micro" ]; then
  echo
  "$build/bench_micro" --benchmark_min_time=0.2
fi
