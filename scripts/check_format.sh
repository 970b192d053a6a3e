#!/usr/bin/env bash
# Fails when any C++ source in the repository differs from what clang-format makes of it, naming
# each such file; formatting is settled by .clang-format, not by review.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done
if ((${#unformatted[@]})); then
  printf 'not formatted by clang-format: %s\n' "${unformatted[@]}" >&2
  echo "run: clang-format -i ${unformatted[*]}" >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
