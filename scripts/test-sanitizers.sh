#!/usr/bin/env bash
# Builds Stirwell and its tests with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer into ./build-asan and runs the whole suite inside the
# private test environment. Undefined behaviour halts the process, so any
# finding fails its test. Leaks inside system libraries are suppressed by
# name in tests/sanitizers/lsan.supp; leaks in Stirwell's own code never are.
# Arguments go to ctest (e.g. -R <regex>).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${STIRWELL_SANITIZER_BUILD_DIR:-build-asan}

bash scripts/setup.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTIRWELL_SANITIZE=ON \
    -DSTIRWELL_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build_dir" -j "$(nproc)"

# The system libraries have no frame pointers: only the slow unwinder records
# whole allocation stacks, which the suppressions match by library name.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=30:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
exec bash scripts/with-test-env.sh ctest --test-dir "$build_dir" --output-on-failure -j 2 "$@"
