#!/usr/bin/env bash
# Installs what the project needs, configures, builds and runs every test.
#   tools/test.sh                 a normal build in build/
#   tools/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   tools/test.sh --tsan          ThreadSanitizer in build-tsan/
#   ... --build DIR               another build directory
# Under ThreadSanitizer every process the tests start reports into one directory under /tmp;
# any report there is printed and fails the run (tools/tsan.supp names Qt's own frames only).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() { echo "usage: $0 [--sanitize | --tsan] [--build DIR]"; }
build_dir=build
sanitize=""
configure=()
while [ $# -gt 0 ]; do
  case "$1" in
    # Line tables and function names are all a report needs; -O1 and -g1 cut the compile time
    # of a sanitized build by about a quarter.
    --sanitize) build_dir=build-asan; sanitize="address,undefined"
                configure=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG") ;;
    --tsan) build_dir=build-tsan; sanitize="thread"
            configure=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG") ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; custom_dir=$2; shift ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
build_dir=${custom_dir:-$build_dir}

tools/install-deps.sh

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLARKWAY_SANITIZE="$sanitize" -DLARKWAY_BUILD_BENCHMARKS="$([ -n "$sanitize" ] && echo OFF || echo ON)" \
  "${configure[@]}"
cmake --build "$build_dir" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
if [ "$sanitize" = thread ]; then
  # Some tests run programs as an unprivileged user, who may not reach the checkout (a 0700
  # home): the suppressions are read from, and the reports written to, a directory under /tmp.
  tsan_dir=$(mktemp -d /tmp/larkway-tsan.XXXXXX)
  trap 'rm -rf "$tsan_dir"' EXIT
  chmod 755 "$tsan_dir"
  install -m 644 tools/tsan.supp "$tsan_dir/tsan.supp"
  reports=$tsan_dir/reports
  install -d -m 1777 "$reports"
  export TSAN_OPTIONS="suppressions=$tsan_dir/tsan.supp log_path=$reports/report second_deadlock_stack=1"
fi
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=$?

if [ "$sanitize" = thread ] && [ -n "$(ls -A "$reports")" ]; then
  for report in "$reports"/*; do
    echo "==== $report"
    cat "$report"
  done
  echo "ThreadSanitizer reported in $(ls "$reports" | wc -l) process(es); see above." >&2
  status=1
fi
exit "$status"
