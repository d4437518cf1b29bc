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
work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "make_screenshot: $*" >&2; exit 1; }

[ -x "$program" ] || fail "no program at $program: build first"
for tool in Xvfb xdotool import convert; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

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

"$program" "$file" >"$work/app.log" 2>&1 &
app_pid=$!
win=""
for _ in $(seq 150); do
  win=$(xdotool search --name "$file" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the program ended before showing its window"; }
  sleep 0.1
done
[ -n "$win" ] || fail "no window whose title names $file"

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
