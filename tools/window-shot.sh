#!/usr/bin/env bash
# Takes the README's picture of the window, docs/window.png: backplot on
# examples/pocket.h, ISO view turned twice with 9, in a virtual X server
# whose screen fits the 640x480 picture and its status strip once. Needs a build in build/ (or $BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
example=examples/pocket.h keys=(9 9)
work=$(mktemp -d)
xvfb="" prog=""
trap '[ -n "$prog" ] && kill "$prog" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
"$build/backplot-render" --keys "${keys[*]}" --png "$work/ref" "$example" >/dev/null
want=$work/ref/wait-$(printf %03d $((${#keys[@]} + 1))).png
echo "$example" | "$build/backplot" >/dev/null &
prog=$!
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^backplot - ' | head -1)
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 0.5
xdotool key --delay 300 "${keys[@]}"
# The pointer over the picture: the strip shows the keys, the view and the zoom.
xdotool mousemove --window "$win" 320 240
for _ in $(seq 100); do
  import -window "$win" "$work/shot.png"
  convert "$work/shot.png" -crop 640x480+0+0 +repage "$work/pic.png"
  [ "$(compare -metric AE "$work/pic.png" "$want" null: 2>&1 || true)" = 0 ] && break
  sleep 0.1
done
[ "$(compare -metric AE "$work/pic.png" "$want" null: 2>&1 || true)" = 0 ] || { echo "the window never showed the picture"; exit 1; }
convert "$work/shot.png" -strip docs/window.png
xdotool key Escape
wait "$prog"
prog=""
echo "docs/window.png written"
