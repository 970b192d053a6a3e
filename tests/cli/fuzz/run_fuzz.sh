#!/usr/bin/env bash
# Builds the package reader's fuzz target with clang and runs it for a while (default 60 s).
# Usage: run_fuzz.sh <build directory> [seconds] [vkpack]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build directory}"
seconds="${2:-60}"
vkpack="${3:-}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" >/dev/null

# Seeds of real shapes: packages of a small tree (our own when vkpack is given, else zip's,
# under the same archive password), stored and deflated entries, a name that is not UTF-8.
corpus="$build/corpus"
seeds="$build/seed-tree"
rm -rf "$seeds"
mkdir -p "$corpus" "$seeds/img"
printf '<html>the archive of the package viewer</html>\n' >"$seeds/index.html"
printf 'PNG' >"$seeds/img/logo.png"
printf 'stored' >"$seeds/img/bundle.zip"
printf 'odd' >"$seeds/$(printf 'n\xffme')"
if [[ -n $vkpack ]]; then
  "$vkpack" build -q -s "$seeds" -o "$build" -n seed >/dev/null
  cp "$build/seed.vkpf" "$corpus/vkpack"
fi
if command -v zip >/dev/null; then
  (cd "$seeds" && zip -q -r -P quorin8352 "$corpus/zip-encrypted" . && zip -q -r -0 "$corpus/zip-stored" .)
fi

cd "$build"
exec ./package_reader_fuzz -max_total_time="$seconds" -max_len=100000 -timeout=30 \
  -print_final_stats=1 "$corpus"
