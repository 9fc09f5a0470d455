#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang lld libclang-rt-14-dev pkg-config ccache
          libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libopenal-dev libpng-dev
          libavformat-dev libavcodec-dev libswscale-dev libswresample-dev ffmpeg
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3
          libbullet-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
