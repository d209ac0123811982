#!/usr/bin/env bash
# Window benchmark: how much longer one plot pass takes in backplot's window
# (in a virtual X server of its own) than in backplot-render, on a generated
# CAM program. Each round times passes in the window (key x at the End
# prompt, a pan: from the moment the program wakes up to the moment it
# sleeps waiting for the next key) and in the runner, twice: back to back
# ((11 passes - 1 pass) / 10) and with --pause, each pass after the same
# sleep at the End prompt as the window's (the 0.1 s the script waits to see
# the window asleep). Rounds alternate, so all see the same machine load.
# Prints the medians and the ratios.
#
#   bash bench/window.sh [--lines N | --file FILE] [--rounds R] [--cpu C] [--cpus LIST]
#                        [--threads N] [--geometry]
#
# --threads N is handed to both programs (default: theirs, the CPUs the
# process may run on). --geometry times the geometry reading in both (the
# runner at the window's picture size).
# --cpu C runs the runner and the window's drawing thread on processor C
# only (the X server and the GL threads stay free): on a virtual machine
# whose processors differ in speed from minute to minute, this compares
# the two programs on the same one. It pins the window's main thread
# alone, not its pass workers: give it with --threads 1.
# --cpus LIST (taskset's form, 0-11) runs both programs on those processors
# and the X server, xdotool and this script on the others: over threads a
# pass takes every processor it may run on, and the script that watches
# the window (a look every 0.1 ms), xdotool and the X server would take
# some of them from the window's pass alone.
#
# A pass that starts after the program slept runs slower on a virtual
# machine than one that comes right after another (README, Performance):
# the paused runner's passes start as the window's do, the back-to-back
# ones do not; the first ratio is the window's own cost.
#
# BENCH_BUILD names a build folder with backplot, backplot-render and gencam
# (default: build in the tree). Needs Xvfb and xdotool (tools/deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build}
. "$root/bench/common.sh"
lines=1000000 rounds=7 npass=5 rpass=10 pause=100 file="" pin=() place=() threads=() reading=() size=()
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift 2 ;;
    --file) file=$(realpath "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --cpu) pin=(taskset -c "$2"); shift 2 ;;
    --cpus) place=(taskset -c "$2"); shift 2 ;;
    --threads) threads=(--threads "$2"); shift 2 ;;
    # The geometry reading draws at the window's size: on the 1280x1024
    # screen the window shows the 640x480 screen twice as large.
    --geometry) reading=(--geometry) size=(--size 1280x960); shift ;;
    *) echo "usage: bash bench/window.sh [--lines N | --file FILE] [--rounds R] [--cpu C] [--cpus LIST] [--threads N] [--geometry]" >&2; exit 2 ;;
  esac
done
# Processor lists as one number a line.
cpulist() { tr , '\n' <<<"$1" | awk -F- '{for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c}' | sort -n; }
if [ ${#place[@]} -gt 0 ]; then
  others=$(comm -23 <(cpulist "$(cat /sys/devices/system/cpu/online)" | sort) <(cpulist "${place[2]}" | sort) | sort -n | paste -sd,)
  [ -n "$others" ] || { echo "--cpus ${place[2]} leaves no processor for the X server and the script" >&2; exit 2; }
  taskset -pc "$others" $$ >/dev/null  # what this script starts from now on runs there too
fi
[ ${#pin[@]} -gt 0 ] && place=()  # --cpu places both programs itself
for t in backplot backplot-render gencam; do
  [ -x "$build/$t" ] || { echo "missing $build/$t" >&2; exit 1; }
done
tmp=$(mktemp -d)
xvfb="" prog=""
trap '[ -n "$prog" ] && kill "$prog" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
if [ -z "$file" ]; then
  file=$tmp/cam.h
  "$build/gencam" "$lines" 1 "$file"
fi
lines=$(wc -l <"$file")
echo "$file" >"$tmp/name"
mkfifo "$tmp/never"
exec 5<>"$tmp/never"  # a pipe nobody writes: read -t on it sleeps without a fork

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
# Waits until the program's main thread has slept for 0.1 s on end (the
# End prompt); prints the time it was last seen running.
idle() {
  local pid=$1 stat st last t
  last=$(now)
  while :; do
    read -r stat <"/proc/$pid/stat" || return 1
    st=${stat##*) } st=${st%% *}
    t=$(now)
    if [ "$st" = R ] || [ "$st" = D ]; then last=$t
    elif [ $((t - last)) -gt 100000 ]; then echo "$last"; return 0
    fi
    read -r -t 0.0003 -u 5 _ || true
  done
}
# Waits until the program's main thread has run for 0.2 ms since the call
# (the key has come: the short wake-ups of its wait run some 20 us every
# 50 ms); prints when it began, the time it has run since taken back from
# now. It looks at the thread's run time, not at its state: over threads
# a pass has the main thread wait for its workers, briefly and often.
woken() {
  local pid=$1 base ran t
  read -r base _ <"/proc/$pid/schedstat" || return 1
  while :; do
    read -r ran _ <"/proc/$pid/schedstat" || return 1
    t=$(now)
    if [ $((ran - base)) -ge 200000 ]; then echo $((t - (ran - base) / 1000)); return 0; fi
    read -r -t 0.0001 -u 5 _ || true
  done
}

: >"$tmp/window" ; : >"$tmp/render" ; : >"$tmp/ratio" ; : >"$tmp/paused" ; : >"$tmp/ratiopaused"
"$build/backplot-render" "${reading[@]}" "$file" >/dev/null 2>&1  # warm the page cache
for ((r = 0; r < rounds; r++)); do
  "${place[@]}" "$build/backplot" "${threads[@]}" "${reading[@]}" <"$tmp/name" >/dev/null 2>&1 &
  prog=$!
  win=$(timeout 20 xdotool search --sync --name '^backplot - ' | head -1)
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  [ ${#pin[@]} -gt 0 ] && "${pin[0]}" -p "${pin[2]}" "$prog" >/dev/null  # the main thread only
  idle "$prog" >/dev/null
  : >"$tmp/round"
  for ((i = 0; i < npass; i++)); do
    xdotool key x &
    t0=$(woken "$prog")
    t1=$(idle "$prog")
    wait $!
    echo $((t1 - t0)) | tee -a "$tmp/window" >>"$tmp/round"
  done
  xdotool key Escape
  wait "$prog" || true
  prog=""
  render=("${pin[@]}" "${place[@]}" "$build/backplot-render" "${threads[@]}" "${reading[@]}" "${size[@]}")
  keys=$(printf 'x %.0s' $(seq $rpass))
  t0=$(now); "${render[@]}" "$file" >/dev/null 2>&1; t1=$(now)
  "${render[@]}" --keys "$keys" "$file" >/dev/null 2>&1; t2=$(now)
  pass=$(((t2 - t1 - (t1 - t0)) / rpass))
  echo "$pass" >>"$tmp/render"
  t0=$(now); "${render[@]}" --pause $pause "$file" >/dev/null 2>&1; t1=$(now)
  "${render[@]}" --pause $pause --keys "$keys" "$file" >/dev/null 2>&1; t2=$(now)
  paused=$(((t2 - t1 - (t1 - t0) - rpass * pause * 1000) / rpass))
  echo "$paused" >>"$tmp/paused"
  w=$(median <"$tmp/round")
  awk -v r="$paused" -v w="$w" 'BEGIN {print w / r}' >>"$tmp/ratiopaused"
  awk -v r="$pass" -v w="$w" 'BEGIN {print w / r}' >>"$tmp/ratio"
done
w=$(median <"$tmp/window") rr=$(median <"$tmp/render") rp=$(median <"$tmp/paused")
awk -v w="$w" -v r="$rr" -v p="$rp" -v n="$lines" -v k="$(wc -l <"$tmp/window")" -v m="$rounds" 'BEGIN {
  printf "%d lines: a pass takes %.1f ms in the window (median of %d), in backplot-render %.1f ms after a pause, %.1f ms back to back (medians of %d)\n",
    n, w / 1e3, k, p / 1e3, r / 1e3, m }'
ratios() {
  sort -g "$1" | awk -v what="$2" '{v[NR] = $1} END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "window against render %s, round by round: median %+.1f %%, from %+.1f %% to %+.1f %%\n", what, (m - 1) * 100, (v[1] - 1) * 100, (v[NR] - 1) * 100 }'
}
ratios "$tmp/ratiopaused" "after the same pause"
ratios "$tmp/ratio" "back to back"
