#!/usr/bin/env bash
# The built program as a user starts it: "ombrelt FILE" on an X server of its own (Xvfb).
# Checks that the title names FILE, that F9 brings up the palette editor (Esc cancels it)
# and leaves the result in the private temporary folder, and that Ctrl+Q closes the program
# and deletes it. Screenshots before and after F9
# go to SHOTS (the build folder).
# usage: end_to_end.sh PROGRAM FILE SHOTS
set -u
program=$1 file=$(realpath "$2") shots=$3
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../scripts/xvfb_session.sh"

for tool in Xvfb xdotool import; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done

start_xvfb

# The program keeps its options and temporary files in the test's own folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER

start_program
title=$(xdotool getwindowname "$win")
case "$title" in *"$file"*) ;; *) fail "title '$title' does not name $file" ;; esac
echo "window $win: $title"

sleep 1 # let the pictures start
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
import -window root "$shots/e2e-before-f9.png" || fail "no screenshot"

# The window is drawn: its skin is far from black, and so is the source pane holding FILE.
eval "$(xdotool getwindowgeometry --shell "$win")"
brightness() { convert "$shots/e2e-before-f9.png" -crop "$1" +repage -format "%[fx:mean>$2]" info:; }
[ "$(brightness "${WIDTH}x${HEIGHT}+${X}+${Y}" 0.03)" = 1 ] || fail "the window looks blank"
tools_h=207 frame=3
# FILE is 32 x 32 and sits at the pane's top left corner.
[ "$(brightness "32x32+$((X + frame))+$((Y + frame + tools_h))" 0.05)" = 1 ] || fail "the source pane shows no picture"

base=$(basename "$file"); base=${base%.*}
private="$TMPDIR/ombrelt-$(id -u)"
# Without a window manager a key can reach the server before the window has the focus, and
# is lost: each key below is sent again every few seconds until it has done its work. A
# second F9 while the run is under way does nothing, nor does a second Esc or Ctrl+Q.
xdotool key --clearmodifiers F9
# Manual palette correction is on in a fresh store: the palette editor comes up over the
# window. It is looked at and cancelled with Esc, so the run maps the palette itself.
editor=""
for i in $(seq 300); do
  editor=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$win" | head -1)
  [ -n "$editor" ] && break
  if [ $((i % 30)) -eq 0 ]; then
    xdotool windowfocus "$win" 2>/dev/null
    xdotool key --clearmodifiers F9
  fi
  sleep 0.1
done
[ -n "$editor" ] || fail "F9 did not bring up the palette editor"
sleep 0.5
import -window root "$shots/e2e-palette-editor.png" || fail "no screenshot"
xdotool windowfocus "$editor" 2>/dev/null
xdotool key --clearmodifiers Escape
for i in $(seq 200); do
  xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$editor" || break
  if [ $((i % 30)) -eq 0 ]; then
    xdotool windowfocus "$editor" 2>/dev/null
    xdotool key --clearmodifiers Escape
  fi
  sleep 0.1
done
xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$editor" && fail "Esc did not close the palette editor"
result=""
for _ in $(seq 200); do
  result=$(find "$private" -name "$base.tmp" -size +0 2>/dev/null | head -1)
  [ -n "$result" ] && break
  sleep 0.1
done
[ -n "$result" ] || { ls -laR "$TMPDIR"; fail "F9 left no result $base.tmp in $private"; }
echo "result: $result ($(stat -c %s "$result") bytes)"
sleep 1 # the result view shows it
import -window root "$shots/e2e-after-f9.png" || fail "no screenshot"

xdotool windowfocus "$win" 2>/dev/null
xdotool key --clearmodifiers ctrl+q
for i in $(seq 200); do
  kill -0 "$app_pid" 2>/dev/null || break
  if [ $((i % 30)) -eq 0 ]; then
    xdotool windowfocus "$win" 2>/dev/null
    xdotool key --clearmodifiers ctrl+q
  fi
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then fail "Ctrl+Q did not close the program"; fi
wait "$app_pid"; code=$?
app_pid=""
[ "$code" -eq 0 ] || { cat "$work/app.log"; fail "the program ended with $code"; }
[ ! -e "$result" ] || fail "the result $result is still there after closing"
[ -z "$(find "$private" -mindepth 1 2>/dev/null)" ] || { ls -laR "$private"; fail "temporary files left behind"; }
grep -q "^FileName=$file\$" "$XDG_CONFIG_HOME/Ombrelt/Init.conf" || fail "the options were not saved on closing"
echo "PASS"
