#!/usr/bin/env bash
# Photographs the real vkpackager window on a virtual X display, with a window manager drawing its
# title bar, so the look can be checked after any change: banner, title, colours, fonts.
# Folders come from a throw-away settings file; a password is typed and "Expire content:" ticked.
# A second picture, <out>-token.png, shows token protection: the disabled password field and the
# author identifier in the name field. It also checks what the window asks of any window manager
# (a minimise box and the close button, no maximising, a fixed size) and, with openbox, that the
# window manager offers no maximising. (openbox 3.6 draws every button of its title layout on
# every framed window, whatever the window asks; on ours its maximise button does nothing.
# xfwm4, which follows the hints, draws minimise and close only.)
# Usage: scripts/screenshot.sh [out.png] [path/to/vkpackager]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots/vkpackager.png}")
bin=$(realpath "${2:-build/release/app/vkpackager}")
[[ -x $bin ]] || { echo "no executable at $bin" >&2; exit 2; }
mkdir -p "$(dirname "$out")"

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
cat > "$config/$(basename "$bin").ini" <<INI
[Folders]
SourceFolder=$PWD/examples/site
OutputFolder=$PWD/out
INI
export XDG_CONFIG_HOME=$config SHOT_BIN=$bin SHOT_OUT=$out

# The program must be an X client of the virtual display whatever platform the caller's
# environment names; what was started here is stopped however the script ends.
xvfb-run -a -s '-screen 0 1024x768x24 -br' bash -euo pipefail -c '
  export QT_QPA_PLATFORM=xcb
  started=""
  trap "kill \$started 2>/dev/null || true" EXIT
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 & started="$started $!"
    sleep 1
  fi
  "$SHOT_BIN" & started="$started $!"
  window=$(timeout 20 xdotool search --sync --name "Velmora Kestrin Packager" | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 0.5
  if command -v xprop >/dev/null; then
    # Motif hints: flags, functions, decorations. Neither "all" (bit 0) nor maximise (functions
    # 0x10, decorations 0x40); minimise in both (0x08, 0x20).
    read -r functions decorations < <(xprop -id "$window" _MOTIF_WM_HINTS |
      sed -n "s/.*= *\(0x[0-9a-f]*\), *\(0x[0-9a-f]*\), *\(0x[0-9a-f]*\).*/\2 \3/p")
    if [[ -z $functions ]] || (( functions & 0x11 || decorations & 0x41 )) ||
      (( !(functions & 0x08) || !(decorations & 0x20) )); then
      echo "the window asks for maximising, or not for minimising: Motif hints $functions $decorations" >&2
      exit 1
    fi
    sizes=$(xprop -id "$window" WM_NORMAL_HINTS)
    minimum=$(sed -n "s/.*minimum size: //p" <<<"$sizes")
    maximum=$(sed -n "s/.*maximum size: //p" <<<"$sizes")
    if [[ -z $minimum || $minimum != "$maximum" ]]; then
      echo "the window is resizable: minimum size $minimum, maximum size $maximum" >&2
      exit 1
    fi
  fi
  if command -v openbox >/dev/null && command -v xprop >/dev/null; then
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    echo "$actions" | sed "s/_NET_WM_ACTION_//g" >&2
    if [[ $actions == *MAXIMIZE* || $actions != *MINIMIZE* ]]; then
      echo "the window manager may maximise the window, or not minimise it" >&2
      exit 1
    fi
  fi
  # Focus starts in the source folder: two Tabs reach the viewer password, one more the box.
  xdotool key --clearmodifiers Tab Tab
  xdotool type --delay 30 example
  xdotool key --clearmodifiers Tab space
  sleep 0.5
  import -window root "$SHOT_OUT.full.png"
  # The token option, in pixels for the usual 6 x 13 dialog base units of the template font.
  xdotool mousemove --window "$window" 30 314 click 1
  sleep 0.5
  import -window root "$SHOT_OUT.token.png"
'
# The root window is black: trimming it leaves the framed window.
token=${out%.png}-token.png
convert "$out.full.png" -trim +repage "$out"
convert "$out.token.png" -trim +repage "$token"
rm -f "$out.full.png" "$out.token.png"
echo "$out"
echo "$token"
