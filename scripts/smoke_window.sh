#!/usr/bin/env bash
# Starts the real vkpackager on a virtual X display, finds its window, closes it with Escape and
# checks that the settings file was written on the way out.
# Usage: scripts/smoke_window.sh [path/to/vkpackager]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/release/app/vkpackager}")
[[ -x $bin ]] || { echo "no executable at $bin" >&2; exit 2; }

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config SMOKE_BIN=$bin

# The program must be an X client of the virtual display, whatever platform the caller's
# environment names (the Qt tests run with QT_QPA_PLATFORM=offscreen); and it must not outlive a
# failed step, or it keeps the caller waiting on its output.
xvfb-run -a -s '-screen 0 1024x768x24' bash -euo pipefail -c '
  export QT_QPA_PLATFORM=xcb
  "$SMOKE_BIN" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(timeout 20 xdotool search --sync --name "Velmora Kestrin Packager" | head -n 1)
  echo "window $window: \"$(xdotool getwindowname "$window")\""
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers Escape
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the window did not close on Escape" >&2
    kill "$pid"
    exit 1
  fi
  wait "$pid"
'

ini=$config/$(basename "$bin").ini
if ! grep -qx '\[Folders\]' "$ini" 2>/dev/null || ! grep -q '^SourceFolder=' "$ini" \
    || ! grep -q '^OutputFolder=' "$ini"; then
  echo "settings file $ini not written as expected" >&2
  exit 1
fi
echo "closed with Escape; $ini written:"
cat "$ini"
