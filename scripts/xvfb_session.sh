# Sourced by the scripts that drive the built program on an X server of its own (Xvfb).
# The sourcing script has set program and file and defined fail (how it reports what went
# wrong and ends). This makes work, a scratch folder that goes on exit together with the
# server and the program, and offers start_xvfb and start_program.
work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number the server picks itself, so parallel runs never collide.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
}

# Starts "PROGRAM FILE" and waits for its window, whose title names FILE: sets app_pid and
# win. The program's output goes to $work/app.log, shown when it ends before its window.
start_program() {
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
}
