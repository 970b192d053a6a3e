#!/usr/bin/env bash
# Packs one folder tree with vkpack and with Info-ZIP's `zip -r -8 -P <archive password>` in the
# same run, and prints both wall times (median of RUNS runs after a warm-up), their ratio, both
# package sizes and both peak resident set sizes. Then a rebuild after one changed file beside a
# fresh build of the same tree (--no-reuse).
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

# A rebuild after one changed file, against a fresh build of the same tree, both with vkpack's
# default threads (every core), alternating, each run starting from the same older package. The
# tree is copied (it may be read-only); one page of it gets a new line before every run.
site=$work/site
mkdir "$work/rebuild"
cp -rL "$tree" "$site"
changed=$(find "$site" -name '*.html' -type f | sort | head -1)
cp "$changed" "$work/changed.orig"
"$vkpack" build --source "$site" --output "$work/rebuild" --name vk --password viewer --quiet >/dev/null
cp "$work/rebuild/vk.vkpf" "$work/older.vkpf"
rebuild() { # LABEL RUN [OPTION]...: the older package back, the page changed anew, one timed build
  local label=$1 run=$2
  shift 2
  cp "$work/older.vkpf" "$work/rebuild/vk.vkpf"
  cp "$work/changed.orig" "$changed"
  echo "<!-- change $run -->" >>"$changed"
  /usr/bin/time -f '%e %M' -a -o "$work/$label" "$vkpack" build --source "$site" \
    --output "$work/rebuild" --name vk --password viewer --quiet "$@" >/dev/null
}
rebuild warmup 0
rebuild warmup 0 --no-reuse
: >"$work/reuse"
: >"$work/fresh"
for ((i = 1; i <= runs; i++)); do
  rebuild reuse "$i"
  rebuild fresh "$i" --no-reuse
done
python3 - "$work/reuse" "$work/fresh" "$changed" "$site" "$runs" <<'PY'
import os, statistics, sys
reuse_file, fresh_file, changed, site, runs = sys.argv[1:]
def load(path):
    rows = [line.split() for line in open(path) if line.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
print(f"rebuild after one changed file ({os.path.relpath(changed, site)}); median of {runs} runs each")
print(f"{'build':<34} {'wall s':>8} {'min s':>7} {'max s':>7} {'peak RSS':>10}")
medians = {}
for name, path in (("vkpack build (reuses)", reuse_file), ("vkpack build --no-reuse", fresh_file)):
    t, m = load(path)
    medians[name] = statistics.median(t)
    print(f"{name:<34} {statistics.median(t):>8.2f} {min(t):>7.2f} {max(t):>7.2f} {max(m) / 1024:>8.1f} MiB")
ratio = medians["vkpack build (reuses)"] / medians["vkpack build --no-reuse"]
verdict = "within the goal 0.10" if ratio <= 0.10 else (
    "within the target 0.25" if ratio <= 0.25 else "ABOVE the target 0.25")
print(f"wall time rebuild / fresh build: {ratio:.3f} ({verdict})")
PY
