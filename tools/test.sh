#!/usr/bin/env bash
# Installs what the project needs, configures, builds and runs every test.
#   tools/test.sh                 a normal build in build/
#   tools/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_dir=build
sanitize=""
case "${1:-}" in
  --sanitize) build_dir=build-asan; sanitize="address,undefined" ;;
  "") ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

tools/install-deps.sh

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLARKWAY_SANITIZE="$sanitize" -DLARKWAY_BUILD_BENCHMARKS="$([ -n "$sanitize" ] && echo OFF || echo ON)"
cmake --build "$build_dir" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
