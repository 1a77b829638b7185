#!/usr/bin/env bash
# Builds the Debian package of the client: installs what the build needs, makes a Release build
# without tests and benchmarks in build-deb/ (or --build DIR), runs CPack and prints the path of
# the .deb as its last line. With --existing it packages the build in DIR as it is configured
# (CI packages the tests' build/ so as not to build the program twice).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() { echo "usage: $0 [--build DIR] [--existing]"; }
build_dir=build-deb
existing=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build_dir=$2; shift ;;
    --existing) existing=1 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
build_dir=$(realpath -m "$build_dir")

tools/install-deps.sh >&2
# The package's directories take the mode CPack makes them with; they are everyone's to enter
# whatever the caller's umask (CPack's own default-permission settings leave them to it).
umask 022

if [ "$existing" = 1 ]; then
  [ -f "$build_dir/CMakeCache.txt" ] || { echo "$0: no build in $build_dir" >&2; exit 1; }
else
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DLARKWAY_SANITIZE= -DLARKWAY_FUZZ=OFF \
    -DLARKWAY_BUILD_TESTS=OFF -DLARKWAY_BUILD_BENCHMARKS=OFF >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2

rm -f "$build_dir"/larkway_*.deb
(cd "$build_dir" && cpack -G DEB >&2)
debs=("$build_dir"/larkway_*.deb)
[ -f "${debs[0]}" ] || { echo "$0: cpack made no larkway_*.deb in $build_dir" >&2; exit 1; }
echo "${debs[0]}"
