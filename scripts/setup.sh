#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the packaging, the soak and the
# benchmarks need (as root, on Debian 12), then configures and builds sluicemon in build/
# (or in $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libx11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libpng-dev libmnl-dev
  clang libclang-rt-14-dev clang-format
  xvfb xfonts-base x11-utils x11-apps xdotool imagemagick openbox wmctrl
  iproute2 util-linux mount procps python3
  man-db groff-base desktop-file-utils dpkg-dev
  valgrind bmon sysstat tmux
  prometheus prometheus-node-exporter prometheus-alertmanager jsonnet python3-yaml
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir"
