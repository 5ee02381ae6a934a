#!/usr/bin/env bash
# Builds the many-threads test (tests/concurrency) and the simulator it runs
# against with ThreadSanitizer in their own build folder, and runs the test.
# Usage: scripts/tsan.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-tsan}")"
jobs="${JOBS:-2}"
# Builds of other clones of the repository (CI's among them) share the
# compiler cache: paths are taken relative to the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DKELVO_BUILD_TESTS=ON -DKELVO_BUILD_BENCH=OFF -DKELVO_WERROR=OFF >/dev/null
cmake --build "$build" --target test_concurrency kelvo-simulator -j "$jobs"

echo "running the many-threads test under ThreadSanitizer"
# The signature bases every operation echoes go to the log file; its tail is
# shown when the test or ThreadSanitizer fails.
if ! TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.suppressions" \
    "$build/test_concurrency" >"$build/test_concurrency.log" 2>&1; then
  grep -v '\*\*\*\*\*\*\*\*$' "$build/test_concurrency.log" | tail -n 60
  echo "the many-threads test failed under ThreadSanitizer (log: $build/test_concurrency.log)"
  exit 1
fi
grep -E '^\[  (PASSED|SKIPPED) ' "$build/test_concurrency.log"
