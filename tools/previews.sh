#!/usr/bin/env bash
# Renders the ISO, TOP, FRONT and SIDE pictures of every program in examples/
# into docs/examples/NAME-iso.png ... NAME-side.png with backplot-render, and
# the same four in the geometry reading as NAME-geometry-iso.png ...: this
# is how the pictures in README.md were made. Run it again after changing an
# example or the drawing, and commit the pictures.
#   bash tools/previews.sh           write the pictures
#   bash tools/previews.sh --check   fail when a committed picture is stale
# RENDER names the backplot-render to use (default build/backplot-render).
set -euo pipefail
cd "$(dirname "$0")/.."
render=$(realpath "${RENDER:-build/backplot-render}")
check=0
[ "${1:-}" = --check ] && check=1
out=docs/examples
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ $check -eq 1 ] || mkdir -p "$out"
stale=0
for prog in examples/*.h; do
  name=$(basename "$prog" .h)
  for reading in letters geometry; do
    opt=() suffix=""
    [ $reading = geometry ] && opt=(--geometry) suffix=-geometry
    # Run from examples/ so that the title shows the bare file name.
    (cd examples && "$render" "${opt[@]}" --keys "t f s" --png "$tmp/$name$suffix" "$name.h" >/dev/null 2>&1)
    i=1
    for view in iso top front side; do
      pic="$tmp/$name$suffix/wait-00$i.png"
      [ -f "$pic" ] || { echo "previews: $prog gave no picture $i in the $reading reading" >&2; exit 1; }
      if [ $check -eq 1 ]; then
        if ! cmp -s "$pic" "$out/$name$suffix-$view.png"; then
          echo "previews: $out/$name$suffix-$view.png is not what $prog draws now" >&2
          stale=1
        fi
      else
        cp "$pic" "$out/$name$suffix-$view.png"
      fi
      i=$((i + 1))
    done
  done
done
if [ $stale -eq 1 ]; then
  echo "previews: run bash tools/previews.sh and commit docs/examples/" >&2
  exit 1
fi
[ $check -eq 1 ] || echo "pictures written to $out/"
