# Shared by the window tests (sourced): a private Xvfb display, a work folder, and cleanup.
# The test defines fail() before it calls start_xvfb; $app_pid is the program under test.

# Exit 77 (skipped) unless every tool named is installed.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# X and SDL keep a few allocations until exit; they are not ours to fix.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3 once it accepts clients.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

# expect_screen LABEL X,Y=RRGGBB ...: pixels of the 320 x 200 screen, which window $wid draws at
# $ox,$oy scaled by $scale (@X,Y: a pixel of the window itself). The window is drawn
# asynchronously, so screenshots are taken until they match or 10 seconds have passed.
expect_screen() {
  local label=$1 probe xy x y format= want= got=
  shift
  for probe in "$@"; do
    xy=${probe%=*}
    want+="${probe#*=} "
    if [ "${xy#@}" != "$xy" ]; then
      xy=${xy#@}; x=${xy%,*}; y=${xy#*,}
    else
      x=$(( ox + ${xy%,*} * scale + scale / 2 )); y=$(( oy + ${xy#*,} * scale + scale / 2 ))
    fi
    format+="%[hex:p{$x,$y}] "
  done
  for _ in $(seq 100); do
    if import -window "$wid" "$work/shot.png" 2>/dev/null; then
      got=$(convert "$work/shot.png" -format "$format" info: 2>/dev/null)
      [ "$got" = "$want" ] && { echo "ok: $label"; return 0; }
    fi
    sleep 0.1
  done
  fail "$label: wanted $want, the window shows $got"
}

# expect_output TEXT: the probe's lines so far ($work/probe.out), joined by blanks, become TEXT
# within 10 seconds.
expect_output() {
  local got=
  for _ in $(seq 100); do
    got=$(tr '\r\n' '  ' <"$work/probe.out" | sed 's/ *$//')
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  fail "probe printed \"$got\", wanted \"$1\""
}

# expect_exit [WHAT]: the program $app_pid ends within 10 seconds, with exit code 0.
expect_exit() {
  local what=${1:-the probe} rc
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$what did not end"
  wait "$app_pid"
  rc=$?
  app_pid=
  [ "$rc" = 0 ] || fail "$what ended with exit code $rc"
}

# measure_window: the 320 x 200 screen sits in window $wid scaled by a whole factor, centred;
# sets $scale, $ox and $oy for expect_screen.
measure_window() {
  local size w h
  size=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  read -r w h <<<"$size"
  [ -n "$w" ] || fail "no window geometry"
  scale=$(( w / 320 < h / 200 ? w / 320 : h / 200 ))
  ox=$(( (w - 320 * scale) / 2 ))
  oy=$(( (h - 200 * scale) / 2 ))
}

# fail_with_probe_logs MESSAGE: the failure, with what the probe printed.
fail_with_probe_logs() {
  echo "FAIL: $*"
  [ -s "$work/probe.out" ] && { echo "-- probe output:"; cat "$work/probe.out"; }
  [ -s "$work/probe.err" ] && { echo "-- probe errors:"; tail -30 "$work/probe.err"; }
  exit 1
}
