#!/usr/bin/env bash
# Makes the README's screenshot: the built program on an X server of its own (Xvfb), a corpus
# animation opened, compressed with F9 and shown zoomed, the window saved as a small PNG.
# usage: [ZOOM=N] [SHOW=0|1|2] docs/make_screenshot.sh [BUILD] [GIF] [OUT]
#   BUILD  the build folder (default build), GIF the animation (default the corpus's
#   small clock animation), OUT the picture (default docs/screenshot.png)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
file=$(realpath "${2:-$here/../../shared/corpus/animations/ajax_clock_small-4cee02ea.gif}")
out=${3:-$here/screenshot.png}
program="$build/bin/ombrelt"
fail() { echo "make_screenshot: $*" >&2; exit 1; }
. "$here/../scripts/xvfb_session.sh"

[ -x "$program" ] || fail "no program at $program: build first"
for tool in Xvfb xdotool import convert; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

start_xvfb

# Settings of a first start with the pictures zoomed (ZOOM, 1 to 8) or stretched keeping
# their proportions (SHOW=2).
zoom=${ZOOM:-8} show=${SHOW:-0}
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME/Ombrelt" "$TMPDIR"
# The palette editor stays closed: the picture shows the window.
printf '[Configuration]\nZoomLevel=%d\nShowType=%d\nLanguage=9\nManualEditPalette=false\n' "$zoom" "$show" \
  >"$XDG_CONFIG_HOME/Ombrelt/Init.conf"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER

start_program

sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
base=$(basename "$file"); base=${base%.*}
xdotool key --clearmodifiers F9
for _ in $(seq 200); do [ -n "$(find "$TMPDIR" -name "$base.tmp" -size +0 2>/dev/null)" ] && break; sleep 0.1; done
sleep 2 # the result view shows it and both views play
import -window "$win" "$work/shot.png" || fail "no screenshot"
# A palette of its own keeps the picture small; the skin has few colours.
convert "$work/shot.png" -strip -colors 128 "PNG8:$out" || fail "cannot write $out"
echo "$out: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
