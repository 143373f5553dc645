#!/usr/bin/env bash
# Installs what the build needs on Debian 12, when it is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # window, input, audio, haptic
  libsdl2-dev
  # OpenGL through SDL; headless on Mesa's EGL and llvmpipe; OSMesa for the
  # rasterizer benchmark's reference
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libosmesa6-dev
  # AVI movies
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  # sample fonts, rendered at build time
  libfreetype-dev fonts-dejavu-core
  # the sample set's spoken lines, at build time (without it they are murmurs)
  espeak-ng
  # end-to-end runs on a private X server: keys, clicks and screenshots
  xvfb xdotool x11-apps
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
