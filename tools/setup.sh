#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or runs with.
# This list is the one place the project's system dependencies are named.
# Idempotent: when everything is present it only asks dpkg and returns.
# Usage: tools/setup.sh [fuzz]   (fuzz adds clang and its libFuzzer, which only
# the fuzz scripts need; the build and the tests do not)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev
  libepoxy-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri libgles-dev
  glslang-dev glslang-tools spirv-cross libspirv-cross-c-shared-dev spirv-headers
  libstb-dev libjpeg-dev libpng-dev
  libopenal-dev libvorbis-dev libasound2-dev
  libassimp-dev
  libsparsehash-dev
  libfreetype-dev fonts-dejavu-core fonts-liberation fonts-comic-neue
  xvfb xdotool imagemagick x11-utils openbox wmctrl
  lua5.4
  espeak-ng  # the robot's voice in tools/content (its regeneration test runs it)
)
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
