#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the devices need,
# only those missing. Runs apt-get as root, or through sudo.
set -euo pipefail
# With package names as arguments, installs those instead (the web build and
# its browser test name theirs).
pkgs=(build-essential cmake pkg-config libpng-dev libsdl2-dev libx11-dev libgtest-dev libgmock-dev
      libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool imagemagick tmux file dpkg-dev man-db)
[ $# -gt 0 ] && pkgs=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
