#!/usr/bin/env bash
# Builds and runs the whole test suite: the formatting check, then the core tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under ThreadSanitizer, then every test of
# the full build. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
echo "== formatting"
bash scripts/check_format.sh

echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset ci-sanitize >/dev/null
cmake --build --preset ci-sanitize -j "$jobs"
log=build/sanitize/ctest.log
if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset ci-sanitize -j "$jobs" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
grep -E 'tests passed|Total Test time' "$log"

# The ThreadSanitizer stage leaves out slow tests that start no thread (single-threaded deflate
# round trips, the 20 MB interop tree, the CLI script): the stages before and after run them.
echo "== core tests under ThreadSanitizer"
cmake --preset ci-tsan >/dev/null
cmake --build --preset ci-tsan -j "$jobs"
log=build/tsan/ctest.log
if ! TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --preset ci-tsan -j "$jobs" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
grep -E 'tests passed|Total Test time' "$log"

echo "== full suite"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
exec ctest --preset dev -j "$jobs"
