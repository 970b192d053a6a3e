#!/usr/bin/env bash
# Packages of real trees, built by vkpack, opened by three other ZIP readers with the archive
# password: every file comes back identical to its source, and nothing else comes back.
# Usage: vkpack_interop_test.sh path/to/vkpack
set -euo pipefail
vkpack=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
password=quorin8352

trees=("$PWD/examples/site")
if [[ -d /usr/share/doc/python3.11/html ]]; then
  trees+=(/usr/share/doc/python3.11/html)
else
  echo "note: python3.11-doc is not installed; only examples/site is checked" >&2
fi

for tree in "${trees[@]}"; do
  echo "== $tree"
  rm -rf "$work"/*
  "$vkpack" build --source "$tree" --output "$work" --name package --password viewer --quiet >/dev/null
  "$vkpack" inspect "$work/package.vkpf" >/dev/null

  mkdir "$work/unzip" "$work/7z" "$work/python"
  unzip -q -P "$password" "$work/package.vkpf" -d "$work/unzip"
  7z x -p"$password" -o"$work/7z" "$work/package.vkpf" >/dev/null
  python3 - "$work/package.vkpf" "$work/python" "$password" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    archive.extractall(sys.argv[2], pwd=sys.argv[3].encode())
PY
  for reader in unzip 7z python; do
    [[ -f $work/$reader/m_ContentIndex.dat ]] || { echo "$reader: no index record" >&2; exit 1; }
    rm "$work/$reader/m_ContentIndex.dat"
    # diff follows links in the source, as the package does; empty folders leave no trace.
    if ! diff -r "$tree" "$work/$reader" >"$work/diff" 2>&1; then
      # Only folders without files may be missing.
      if grep -qv "^Only in $tree" "$work/diff"; then
        head -20 "$work/diff" >&2
        echo "$reader: the extracted files differ from $tree" >&2
        exit 1
      fi
    fi
    # Every file of the source came back (folders that hold no file are never entries).
    sourceFiles=$(cd "$tree" && find -L . -type f | sort)
    readerFiles=$(cd "$work/$reader" && find . -type f | sort)
    [[ $sourceFiles == "$readerFiles" ]] || { echo "$reader: the set of files differs" >&2; exit 1; }
  done
  echo "   $(echo "$sourceFiles" | wc -l) files identical in unzip, 7z and python's zipfile"
done
