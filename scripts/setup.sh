#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (when it is missing) and configures the
# build folders: build/ (the programs and tests) and build-asan/ (the tests under AddressSanitizer
# and UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# The resource compiler (binutils' windres, without any headers: scripts include the layer's own).
command -v x86_64-w64-mingw32-windres >/dev/null || need+=(binutils-mingw-w64-x86-64)
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/png.h ] || need+=(libpng-dev)
[ -f /usr/include/freetype2/ft2build.h ] || need+=(libfreetype-dev)
# GDI's fonts: Tahoma and MS Sans Serif with Windows' metrics, DejaVu for the faces mapped elsewhere.
[ -f /usr/share/wine/fonts/tahoma.ttf ] || need+=(fonts-wine)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
# The simulated PC's screen on the host's display (Xlib), and a virtual display for its tests.
[ -f /usr/include/X11/Xlib.h ] || need+=(libx11-dev)
command -v Xvfb >/dev/null || need+=(xvfb)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y -qq "${need[@]}"
  else sudo apt-get update -qq && sudo apt-get install -y -qq "${need[@]}"; fi
fi

configure() {  # folder, extra options...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
configure build
if [ "${1:-}" = "--with-asan" ]; then configure build-asan -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF; fi
