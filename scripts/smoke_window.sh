#!/usr/bin/env bash
# Starts the real vkpackager on a virtual X display with a window manager and drives it with keys
# typed to the focused window, as a person would:
#  1. a build of a tree of several hundred MB (many files of 2 MB of random text) is started with
#     Enter over an older package of the same name;
#  2. the window keeps painting: two pictures of it a second apart differ;
#  3. Escape cancels the build within a second (the build's thread is gone), the window stays;
#  4. the older package is byte for byte as it was and nothing else is in the output folder;
#  5. a second Escape closes the window, and the settings file has been written.
# Usage: scripts/smoke_window.sh [path/to/vkpackager] [mid-build.png]
# The second argument keeps the picture taken mid-build (the README shows one).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/app/vkpackager}")
[[ -x $bin ]] || { echo "no executable at $bin" >&2; exit 2; }
keep=${2:+$(realpath -m "$2")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/src" "$work/out"
# 160 files of 2 MB: 320 MB, each file small enough that a cancel between files is prompt.
for d in $(seq 8); do
  mkdir -p "$work/src/part$d"
  for f in $(seq 20); do
    head -c 1572864 /dev/urandom | base64 -w 100 > "$work/src/part$d/file$f.txt"
  done
done
echo "source: $(du -sh "$work/src" | cut -f1) in $(find "$work/src" -type f | wc -l) files"
# The package the cancelled build must leave alone.
head -c 100000 /dev/urandom > "$work/out/smoke.vkpf"
cp "$work/out/smoke.vkpf" "$work/old.vkpf"
cat > "$work/config/$(basename "$bin").ini" <<INI
[Folders]
SourceFolder=$work/src
OutputFolder=$work/out
INI
export XDG_CONFIG_HOME=$work/config SMOKE_BIN=$bin SMOKE_WORK=$work SMOKE_KEEP=$keep

# The program must be an X client of the virtual display, whatever platform the caller's
# environment names (the Qt tests run with QT_QPA_PLATFORM=offscreen); and it must not outlive a
# failed step, or it keeps the caller waiting on its output.
xvfb-run -a -s '-screen 0 1024x768x24' bash -euo pipefail -c '
  export QT_QPA_PLATFORM=xcb
  started=""
  trap "kill \$started 2>/dev/null || true" EXIT
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 & started="$started $!"
    sleep 1
  fi
  "$SMOKE_BIN" & pid=$!
  started="$started $pid"
  # The window names the thread it builds on.
  building() { grep -qx vk-build /proc/$pid/task/*/comm 2>/dev/null; }
  window=$(timeout 20 xdotool search --sync --name "Velmora Kestrin Packager" | head -n 1)
  echo "window $window: \"$(xdotool getwindowname "$window")\""
  xdotool windowfocus --sync "$window"
  sleep 0.5

  # Focus starts in the source folder; Shift+Tab wraps round to the archive name.
  xdotool key --clearmodifiers shift+Tab
  xdotool type --delay 20 smoke
  xdotool key --clearmodifiers Return
  sleep 1.5
  building || { echo "no build running after Enter" >&2; exit 1; }
  import -window "$window" "$SMOKE_WORK/first.png"
  sleep 1
  import -window "$window" "$SMOKE_WORK/second.png"
  changed=$(compare -metric AE "$SMOKE_WORK/first.png" "$SMOKE_WORK/second.png" null: 2>&1 || true)
  echo "pixels changed in a second of building: $changed"
  if [[ ${changed%% *} == 0 ]]; then
    echo "the window did not paint while building" >&2
    exit 1
  fi
  [[ -z $SMOKE_KEEP ]] || import -frame -window "$window" "$SMOKE_KEEP"

  xdotool key --clearmodifiers Escape
  start=$(date +%s%N)
  while building; do
    if (( ($(date +%s%N) - start) / 1000000 > 1000 )); then
      echo "the build still ran a second after Escape" >&2
      exit 1
    fi
    sleep 0.02
  done
  echo "Escape stopped the build in $(( ($(date +%s%N) - start) / 1000000 )) ms"
  sleep 0.3
  kill -0 "$pid" || { echo "the window closed on Escape during a build" >&2; exit 1; }

  xdotool key --clearmodifiers Escape
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the window did not close on Escape" >&2
    exit 1
  fi
  wait "$pid"
'

cmp "$work/old.vkpf" "$work/out/smoke.vkpf" || { echo "the older package was changed" >&2; exit 1; }
left=$(ls -A "$work/out")
if [[ $left != smoke.vkpf ]]; then
  echo "the output folder holds more than the older package:" $left >&2
  exit 1
fi
echo "the older package is unchanged and nothing else was left"

ini=$work/config/$(basename "$bin").ini
if ! grep -qx '\[Folders\]' "$ini" || ! grep -q "^SourceFolder=$work/src\$" "$ini" \
    || ! grep -q "^OutputFolder=$work/out\$" "$ini"; then
  echo "settings file $ini not written as expected" >&2
  exit 1
fi
echo "closed with Escape; $ini written"
