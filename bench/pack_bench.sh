#!/usr/bin/env bash
# vkpack beside its peers, each pair measured in the same run, alternating, median of RUNS runs
# after a warm-up; wall time, ratio, package size and the peak resident set size (GNU time %M).
#
#   1. the HTML tree:         vkpack build (default threads)   vs  zip -r -8 -P <password>
#   2. one 100 MiB HTML file: vkpack build (default threads)   vs  zip -8 -P <password>
#   3. the same file:         vkpack build on one core         vs  pigz -8 -p 1 (zlib level 8)
#   4. the HTML tree rebuilt after one changed file: vkpack build (reuses the older package)
#                             vs  vkpack build --no-reuse, both with default threads
#
# "One core" is `taskset -c 0` for both tools of pair 3: vkpack then finds one usable core and
# runs everything on its calling thread, and pigz gets the same core.
#
# With MEMORY=1 it also prints the peak RSS of bench's pack_threads (build/dev/bench) at 2 and 4
# threads on the HTML tree, on one 2 GiB file and on 65,000 small files (slow: minutes).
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
for tool in zip pigz taskset; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One 100 MiB HTML file: the tree's pages, concatenated over and over.
mkdir "$work/big"
big=$work/big/pages.html
while [[ ! -s $big || $(stat -c %s "$big") -lt $((100 << 20)) ]]; do
  find -L "$tree" -name '*.html' -type f -print0 | sort -z | xargs -0 cat >>"$big"
done
truncate -s $((100 << 20)) "$big"

# Runs one tool once: "measure LABEL COMMAND..." appends "seconds kilobytes" to $work/LABEL.times.
measure() {
  local label=$1
  shift
  rm -f "$work"/out/*
  /usr/bin/time -f '%e %M' -a -o "$work/$label.times" "$@" >/dev/null
}
mkdir "$work/out"

run_pair() { # PAIR-NAME LABEL-A LABEL-B; the commands are in cmd_a / cmd_b
  local a=$1.$2 b=$1.$3
  : >"$work/$a.times"
  : >"$work/$b.times"
  "${cmd_a[@]}" >/dev/null 2>&1 || true # warm-up: the input in the page cache for both
  rm -f "$work"/out/*
  "${cmd_b[@]}" >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    measure "$a" "${cmd_a[@]}"
    measure "$b" "${cmd_b[@]}"
  done
  rm -f "$work"/out/*
  "${cmd_a[@]}" >/dev/null 2>&1
  stat -c %s "$work"/out/* | head -1 >"$work/$a.size"
  rm -f "$work"/out/*
  "${cmd_b[@]}" >/dev/null 2>&1
  stat -c %s "$work"/out/* | head -1 >"$work/$b.size"
  rm -f "$work"/out/*
  echo "$1 $a $b" >>"$work/pairs"
}

cmd_a=("$vkpack" build --source "$tree" --output "$work/out" --name vk --password viewer --quiet)
cmd_b=(sh -c "cd '$tree' && exec zip -q -r -8 -P $password '$work/out/zip.zip' .")
run_pair "html_tree" "vkpack" "zip_-r_-8_-P"

cmd_a=("$vkpack" build --source "$work/big" --output "$work/out" --name vk --password viewer --quiet)
cmd_b=(sh -c "cd '$work/big' && exec zip -q -8 -P $password '$work/out/zip.zip' pages.html")
run_pair "100MiB_html_file" "vkpack" "zip_-8_-P"

cmd_a=(taskset -c 0 "$vkpack" build --source "$work/big" --output "$work/out" --name vk --password viewer --quiet)
cmd_b=(sh -c "exec taskset -c 0 pigz -8 -p 1 -c '$big' >'$work/out/pigz.gz'")
run_pair "100MiB_html_file_one_core" "vkpack_one_core" "pigz_-8_-p_1"

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
python3 - "$work" "$runs" <<'PY'
import statistics, sys, os
work, runs = sys.argv[1], sys.argv[2]
def load(label):
    rows = [l.split() for l in open(f"{work}/{label}.times") if l.strip()]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows]
targets = {"html_tree": 0.45, "100MiB_html_file": 0.60, "100MiB_html_file_one_core": 0.75}
print(f"median of {runs} runs each, alternating")
print(f"{'input':<26} {'tool':<18} {'wall s':>7} {'min s':>6} {'max s':>6} {'peak RSS':>10} {'output bytes':>13}")
for line in open(f"{work}/pairs"):
    pair, a, b = line.split()

    medians = {}
    for label in (a, b):
        t, m = load(label)
        size = int(open(f"{work}/{label}.size").read())
        medians[label] = statistics.median(t)
        print(f"{pair:<26} {label.split('.', 1)[1].replace('_', ' '):<18} {statistics.median(t):>7.2f} {min(t):>6.2f} "
              f"{max(t):>6.2f} {max(m) / 1024:>6.1f} MiB {size:>13,}")
    ratio = medians[a] / medians[b]
    verdict = "within" if ratio <= targets[pair] else "ABOVE"
    print(f"{'':<26} wall ratio {ratio:.2f} ({verdict} the target {targets[pair]:.2f})")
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

if [[ ${MEMORY:-0} == 1 ]]; then
  driver=build/dev/bench/pack_threads
  [[ -x $driver ]] || { echo "no $driver; cmake --build build/dev --target pack_threads" >&2; exit 2; }
  mkdir "$work/huge" "$work/small"
  # 2 GiB of HTML text, not a sparse file: zeros would deflate at a speed no real file has.
  # head ends the copies early: the cat it cuts off dies of SIGPIPE, which is no failure here.
  (for ((i = 0; i < 21; i++)); do cat "$big" || exit 0; done) | head -c $((2 << 30)) >"$work/huge/huge.html"
  python3 - "$work/small" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(65000):
    folder = os.path.join(root, f"d{i // 1000:02d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{i:05d}.html"), "w") as f:
        f.write(f"<p>file {i}</p>\n" * (1 + i % 7))
PY
  echo "peak RSS of pack_threads (MiB; target at most 16)"
  for input in "$tree" "$work/huge" "$work/small"; do
    for threads in 2 4; do
      rm -f "$work"/out/*
      /usr/bin/time -f '%e %M' -o "$work/mem" "$driver" "$input" "$work/out" vk "$threads"
      read -r seconds kib <"$work/mem"
      printf '%-40s %d threads  %6.1f MiB  %7.2f s\n' "$(basename "$input")" "$threads" \
        "$(awk "BEGIN {print $kib / 1024}")" "$seconds"
    done
  done
fi
