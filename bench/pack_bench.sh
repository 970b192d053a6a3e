#!/usr/bin/env bash
# Packs one folder tree with vkpack and with Info-ZIP's `zip -r -8 -P <archive password>` in the
# same run, and prints both wall times (median of RUNS runs after a warm-up), their ratio, both
# package sizes and both peak resident set sizes.
#
# Usage: bench/pack_bench.sh [TREE] [VKPACK]
#   TREE    default /usr/share/doc/python3.11/html (Debian package python3.11-doc)
#   VKPACK  default build/release/cli/vkpack (cmake --preset release && cmake --build --preset release)
#   RUNS=N  runs per tool, default 5
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(realpath "${1:-/usr/share/doc/python3.11/html}")
vkpack=$(realpath "${2:-build/release/cli/vkpack}")
runs=${RUNS:-5}
password=quorin8352
[[ -d $tree ]] || { echo "no folder $tree" >&2; exit 2; }
[[ -x $vkpack ]] || { echo "no vkpack at $vkpack; build the release preset first" >&2; exit 2; }
command -v zip >/dev/null || { echo "zip is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one tool once; appends "seconds kilobytes" to $work/<tool>.
measure() {
  local tool=$1
  # zip adds to an existing archive: both start from nothing every run.
  rm -f "$work/vk.vkpf" "$work/zip.zip"
  case $tool in
  vkpack) /usr/bin/time -f '%e %M' -a -o "$work/vkpack" \
            "$vkpack" build --source "$tree" --output "$work" --name vk --password viewer --quiet >/dev/null ;;
  zip) (cd "$tree" && /usr/bin/time -f '%e %M' -a -o "$work/zip" \
            zip -q -r -8 -P "$password" "$work/zip.zip" .) ;;
  esac
}

for tool in vkpack zip; do
  measure "$tool" # warm-up: the tree in the page cache for both
  : >"$work/$tool"
done
# Alternate the tools so that both see the same machine load.
for ((i = 0; i < runs; i++)); do
  measure vkpack
  measure zip
done
zip_size=$(stat -c %s "$work/zip.zip")
measure vkpack # one more, unmeasured run for the package's size
sed -i '$d' "$work/vkpack"
vk_size=$(stat -c %s "$work/vk.vkpf")
files=$(find -L "$tree" -type f | wc -l)
bytes=$(find -L "$tree" -type f -printf '%s\n' | awk '{s += $1} END {print s}')

python3 - "$work/vkpack" "$work/zip" "$vk_size" "$zip_size" "$tree" "$files" "$bytes" "$runs" <<'PY'
import statistics, sys
vk_file, zip_file, vk_size, zip_size, tree, files, total, runs = sys.argv[1:]
def load(path):
    rows = [line.split() for line in open(path) if line.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
vk_t, vk_m = load(vk_file)
zip_t, zip_m = load(zip_file)
vk_size, zip_size, total = int(vk_size), int(zip_size), int(total)
mb = 1024 * 1024
print(f"corpus   {tree}: {files} files, {total / mb:.1f} MiB; median of {runs} runs each")
print(f"{'tool':<28} {'wall s':>8} {'min s':>7} {'max s':>7} {'peak RSS':>10} {'package bytes':>14} {'of input':>8}")
for name, t, m, size in (("vkpack build", vk_t, vk_m, vk_size),
                         ("zip -r -8 -P <password>", zip_t, zip_m, zip_size)):
    print(f"{name:<28} {statistics.median(t):>8.2f} {min(t):>7.2f} {max(t):>7.2f} "
          f"{max(m) / 1024:>8.1f} MiB {size:>14,} {size / total:>8.1%}")
ratio = statistics.median(vk_t) / statistics.median(zip_t)
print(f"wall time vkpack / zip: {ratio:.2f}   package size vkpack / zip: {vk_size / zip_size:.3f}")
print(f"vkpack peak memory: {max(vk_m) / 1024:.1f} MiB (target: under 16 MiB); "
      f"wall time {'at most' if ratio <= 1.0 else 'ABOVE'} zip's")
PY
