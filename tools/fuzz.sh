#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer + UBSan) in build-fuzz/ and
# runs each one after the other, on one core, for SECONDS (default 60), starting from its
# seed corpus in tests/fuzz/corpus/<target>/. Prints one line per target: executions and
# result. Inputs that fail are kept under build-fuzz/fuzz-artifacts/; reproduce one with
#   build-fuzz/tests/fuzz/fuzz_<target> <file>
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac
shift || true

tools/install-deps.sh
# clang and its runtime libraries (libFuzzer, the sanitizers).
missing=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DLARKWAY_FUZZ=ON -DLARKWAY_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd tests/fuzz/corpus && ls -d -- */ | tr -d /)
fi

# New inputs go to a scratch corpus (the repository's seeds are only read); the targets'
# working directories go to a scratch TMPDIR. Both are removed at the end.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/larkway-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
artifacts="$top/$build/fuzz-artifacts"
mkdir -p "$artifacts"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"

failed=0
rows=()
for target in "${targets[@]}"; do
  # Absolute paths: the targets change their current directory.
  exe="$top/$build/tests/fuzz/fuzz_$target"
  seeds="$top/tests/fuzz/corpus/$target"
  if [ ! -x "$exe" ] || [ ! -d "$seeds" ]; then
    rows+=("$(printf '%-16s %14s  %s' "$target" - 'no such target')")
    failed=1
    continue
  fi
  mkdir -p "$scratch/corpus/$target" "$scratch/tmp/$target"
  log="$artifacts/$target.log"
  # Inputs as long as the formats' own limits: the node list's 40960-byte buffer, seti.dat's
  # 40960 bytes, the form body's 49151.
  case "$target" in
    node_list|seti_dat|form_encoding) max_len=50000 ;;
    *) max_len=4096 ;;
  esac
  status=0
  TMPDIR="$scratch/tmp/$target" "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$scratch/corpus/$target" "$seeds" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    result="FAILED (exit $status${artifact:+, input $artifact}; log $log)"
  fi
  rows+=("$(printf '%-16s %14s  %s' "$target" "${runs:-?}" "$result")")
  echo "${rows[-1]}" >&2
done

echo
echo "fuzzing ${seconds}s per target, one core"
printf '%-16s %14s  %s\n' target executions result
printf '%s\n' "${rows[@]}"
exit "$failed"
