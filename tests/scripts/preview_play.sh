#!/usr/bin/env bash
# The preview playing an animation for real: on a private Xvfb display the probe shows the first
# of two 320 x 200 frames in the SDL2 window with a title that names it; P plays, and two
# screenshots taken while it plays must each match one of the frames pixel for pixel, one each.
# The title (read with xdotool) follows + and -, the pause, and the light keys through a colormap.
# Usage: preview_play.sh BUILD_DIR SOURCE_DIR. Exit 77 when the tools or SDL2 are missing.
set -u
build=$(cd "$1" && pwd)
probe=$build/preview_probe

source "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
require_tools Xvfb xdotool import convert compare python3 timeout cmp
[ -x "$probe" ] || { echo "skipped: this build has no SDL2 (no preview_probe)"; exit 77; }

fail() { fail_with_probe_logs "$@"; }

start_xvfb

# Frame A: red and blue stripes; frame B: green and orange squares. Colours in 8 bits, which the
# 6-bit screen shows with the low bits filled: 252 as 255, 128 as 130. LEVEL.CMP maps every
# colour to itself except at light level 30, where every colour becomes colour 5 (white).
# SHORT.CMP is one table short. A.PPM and B.PPM are the screens the frames must give.
python3 - "$work" <<'PY' || fail "could not write the fixtures"
import os, struct, sys
work = sys.argv[1]
W, H = 320, 200
pal = [(0, 0, 0)] * 256
pal[1], pal[2], pal[3], pal[4], pal[5] = (252, 0, 0), (0, 0, 252), (0, 252, 0), (252, 128, 0), (252, 252, 252)
frames = {
    'A': lambda x, y: 1 if (x // 20) % 2 == 0 else 2,
    'B': lambda x, y: 3 if ((x // 40) + (y // 40)) % 2 == 0 else 4,
}
def shown(v):
    v6 = v >> 2
    return (v6 << 2) | (v6 >> 4)
for name, px in frames.items():
    rows = b''.join(bytes(px(x, y) for x in range(W)) for y in reversed(range(H)))
    colours = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
    offset = 14 + 40 + len(colours)
    open(os.path.join(work, name + '.BMP'), 'wb').write(
        b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
        + struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0) + colours + rows)
    ppm = b''.join(bytes(shown(c) for c in pal[px(x, y)]) for y in range(H) for x in range(W))
    open(os.path.join(work, name + '.PPM'), 'wb').write(b'P6\n%d %d\n255\n' % (W, H) + ppm)
tables = bytearray()
for level in range(32):
    tables += bytes(5 if level == 30 else i for i in range(256))
open(os.path.join(work, 'LEVEL.CMP'), 'wb').write(tables + b'extra bytes after the tables')
open(os.path.join(work, 'SHORT.CMP'), 'wb').write(tables[:31 * 256])
PY
RED=FF0000 BLUE=0000FF GREEN=00FF00 ORANGE=FF8200 WHITE=FFFFFF

wid=
scale=1 ox=0 oy=0
start_probe() {  # window title, probe arguments...
  local title=$1
  shift
  : >"$work/probe.out"
  (cd "$work" && exec "$probe" "$@") >"$work/probe.out" 2>"$work/probe.err" &
  app_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^GFXDUMP preview" 2>/dev/null | head -n1)
  [ -n "$wid" ] || fail "no visible preview window"
  timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
  expect_title "$title"
  measure_window
}

expect_title() {
  local got=
  for _ in $(seq 100); do
    got=$(xdotool getwindowname "$wid" 2>/dev/null)
    [ "$got" = "$1" ] && { echo "ok: title \"$1\""; return 0; }
    sleep 0.1
  done
  fail "the window is titled \"$got\", wanted \"$1\""
}

# screenshot NAME: the 320 x 200 screen as the window shows it, one pixel per screen pixel.
screenshot() {
  import -window "$wid" "$work/window.png" 2>/dev/null &&
    convert "$work/window.png" -crop "$((320 * scale))x$((200 * scale))+$ox+$oy" +repage \
      -sample 320x200 "$work/$1.png" 2>/dev/null
}

# shows NAME FRAME: whether screenshot NAME has every pixel of frame FRAME.
shows() {
  local differ
  differ=$(compare -metric AE "$work/$1.png" "$work/$2.PPM" null: 2>&1)
  [ "${differ%% *}" = 0 ]
}

TITLE="GFXDUMP preview - A.BMP - 320 x 200"

echo "== playing two frames"
start_probe "$TITLE - 1/2 - light 31" /a 2 /c LEVEL.CMP A.BMP B.BMP
echo "window scale $scale"
expect_screen "frame A before playing" 0,0=$RED 19,199=$RED 20,0=$BLUE 319,199=$BLUE
xdotool key p
expect_title "$TITLE - 1/2 - light 31 - playing 2/s"
# At 2 frames per second each frame stays half a second: screenshots are taken until one has
# shown frame A and one frame B.
seenA= seenB=
for i in $(seq 100); do
  screenshot "shot$i" || continue
  if [ -z "$seenA" ] && shows "shot$i" A; then seenA=shot$i; fi
  if [ -z "$seenB" ] && shows "shot$i" B; then seenB=shot$i; fi
  [ -n "$seenA" ] && [ -n "$seenB" ] && break
  sleep 0.05
done
[ -n "$seenB" ] || fail "no screenshot showed frame B while playing"
[ -n "$seenA" ] || fail "no screenshot showed frame A while playing"
cmp -s "$work/$seenA.png" "$work/$seenB.png" && fail "the two screenshots are the same"
echo "ok: $seenA shows frame A and $seenB frame B, pixel for pixel"

xdotool key plus
expect_title "$TITLE - 1/2 - light 31 - playing 4/s"
xdotool key KP_Subtract KP_Subtract
expect_title "$TITLE - 1/2 - light 31 - playing 1/s"
xdotool key KP_Add
expect_title "$TITLE - 1/2 - light 31 - playing 2/s"
# The title names the frame on screen; P pauses on whichever it is.
xdotool key P
for _ in $(seq 50); do
  name=$(xdotool getwindowname "$wid")
  case "$name" in *playing*) sleep 0.1 ;; *) break ;; esac
done
case "$name" in
  "$TITLE - 1/2 - light 31") paused=A ;;
  "GFXDUMP preview - A.BMP - 320 x 200 - 2/2 - light 31") paused=B ;;
  *) fail "after the pause the window is titled \"$name\"" ;;
esac
expect_screen "paused on frame $paused" 0,0=$([ $paused = A ] && echo $RED || echo $GREEN)
screenshot still1 || fail "no screenshot"
sleep 1.2
screenshot still2 || fail "no screenshot"
shows still1 $paused && shows still2 $paused || fail "paused, the window does not keep frame $paused"
echo "ok: paused, frame $paused stays"

xdotool key l
expect_title "${name% - light 31} - light 30"
expect_screen "light 30 makes every colour white" 0,0=$WHITE 20,0=$WHITE 319,199=$WHITE 160,100=$WHITE
xdotool key shift+l
expect_title "$name"
screenshot lit || fail "no screenshot"
for _ in $(seq 50); do shows lit $paused && break; sleep 0.1; screenshot lit; done
shows lit $paused || fail "Shift-L does not bring back frame $paused at light 31"
echo "ok: Shift-L shows frame $paused at light 31 again"
xdotool key space
expect_output "Next Done"
expect_exit

echo "== Esc while playing ends GFXDUMP"
start_probe "$TITLE - 1/2 - light 31" /a 8 /c LEVEL.CMP A.BMP B.BMP
xdotool key p
expect_title "$TITLE - 1/2 - light 31 - playing 8/s"
xdotool key Escape
expect_output "EndProgram Done"
expect_exit

echo "== a colormap one table short"
start_probe "$TITLE - 1/2 - no colormap" /a 2 /c SHORT.CMP A.BMP B.BMP
expect_output "Colormap shorter than 8192 bytes"
xdotool key l
sleep 0.3
expect_title "$TITLE - 1/2 - no colormap"
expect_screen "L does nothing" 0,0=$RED 20,0=$BLUE
xdotool key Return
expect_output "Colormap shorter than 8192 bytes Next Done"
expect_exit
echo "preview play: all checks passed"
