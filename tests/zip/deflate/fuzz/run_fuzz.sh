#!/usr/bin/env bash
# Builds the deflate fuzz target with clang and runs it for a while (default 60 s).
# Usage: run_fuzz.sh <build directory> [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build directory}"
seconds="${2:-60}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >/dev/null

# A few seeds so the run starts from real shapes: text, a run, a period, incompressible bytes.
corpus="$build/corpus"
mkdir -p "$corpus"
printf '\x07\x10the archive of the package viewer, the archive of the window' > "$corpus/text"
head -c 3000 /dev/zero | tr '\0' 'a' | sed 's/^/\x03\x01/' > "$corpus/run"
printf '\x07\x05abcabcabcabcXabcabcabd' > "$corpus/period"
head -c 600 "$here/deflate_fuzz.cpp" > "$corpus/source"

cd "$build"
exec ./deflate_fuzz -max_total_time="$seconds" -max_len=200000 -timeout=30 \
  -print_final_stats=1 "$corpus"
