#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, ASan and UBSan) into
# ./build-fuzz and runs each for SECONDS (default 60), two at a time, on its
# seed corpus in fuzz/corpus/<target>/ (new inputs go to a scratch copy; the
# repository's corpus is not changed). The reproducers in
# fuzz/regressions/<target>/ run first. Prints, per target, the executions
# and libFuzzer's coverage figures (cov: edges, ft: features); fails when a
# target crashes, leaks, hits undefined behaviour, a property or a timeout.
# A crashing input is kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=${STIRWELL_FUZZ_BUILD_DIR:-build-fuzz}
targets=(daily_records preferences firefox_session chromium_session icalendar exercise_catalog scenario)

bash scripts/setup.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTIRWELL_FUZZ=ON -DSTIRWELL_BUILD_TESTS=OFF -DSTIRWELL_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build_dir" --target stirwell_fuzzers -j "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d /tmp/stirwell-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

run_target() {
  local name=$1 binary="$build_dir/fuzz/fuzz_$1"
  local log="$scratch/$name.log" corpus="$scratch/corpus/$name" artifacts="$build_dir/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  local regressions=(fuzz/regressions/"$name"/*)
  if [ -e "${regressions[0]}" ] && ! "$binary" "${regressions[@]}" >"$log" 2>&1; then
    echo "regression" >"$scratch/$name.failed"
    return 0
  fi
  if ! "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$name" >>"$log" 2>&1; then
    echo "fuzzing" >"$scratch/$name.failed"
  fi
}
export -f run_target
export build_dir scratch seconds

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, two at a time"
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_target {}'

failed=0
printf '%-18s %12s %10s %8s %8s %8s\n' target executions "exec/s" cov ft corpus
for name in "${targets[@]}"; do
  log="$scratch/$name.log"
  final_stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n1; }
  # The last status line: "#N DONE cov: C ft: F corp: U/S ..."
  status=$(grep -E '^#[0-9]+' "$log" | tail -n1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$status")
  printf '%-18s %12s %10s %8s %8s %8s\n' "$name" "$(final_stat number_of_executed_units)" \
    "$(final_stat average_exec_per_sec)" "${cov:--}" "${ft:--}" "${corp:--}"
  if [ -e "$scratch/$name.failed" ]; then
    failed=1
    echo "fuzz: $name FAILED ($(cat "$scratch/$name.failed")); its output:" >&2
    tail -n 60 "$log" >&2
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz: failures above; crashing inputs are in $build_dir/artifacts/" >&2
  exit 1
fi
echo "fuzz: no findings"
