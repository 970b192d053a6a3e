#!/usr/bin/env bash
# Builds and runs the whole test suite: first the core tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every test of the full build. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset ci-sanitize >/dev/null
cmake --build --preset ci-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset ci-sanitize -j "$jobs" | tail -n 3

echo "== full suite"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
exec ctest --preset dev -j "$jobs"
