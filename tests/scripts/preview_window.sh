#!/usr/bin/env bash
# The preview window for real: on a private Xvfb display the probe shows a picture larger than
# the screen in the SDL2 window; xdotool presses the keys, ImageMagick's import takes the
# screenshots, and the window must show the right part of the picture in the right colours.
# Usage: preview_window.sh BUILD_DIR SOURCE_DIR. Exit 77 when the tools or SDL2 are missing.
set -u
build=$(cd "$1" && pwd)
probe=$build/preview_probe

source "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
require_tools Xvfb xdotool import convert python3 timeout
[ -x "$probe" ] || { echo "skipped: this build has no SDL2 (no preview_probe)"; exit 77; }

fail() { fail_with_probe_logs "$@"; }

start_xvfb

# 400 x 300: a red strip x < 80, a green strip y < 100 right of it, blue elsewhere, and an
# orange 10 x 10 corner at the bottom right. Colours in 8 bits: red 252, green 252, blue 252 and
# orange (252, 128, 3), which the 6-bit screen shows as 255, 255, 255 and (255, 130, 0).
python3 - "$work/PATTERN.BMP" <<'PY' || fail "could not write the picture"
import struct, sys
W, H = 400, 300
pal = [(0, 0, 0)] * 256
pal[1], pal[2], pal[3], pal[4] = (252, 0, 0), (0, 252, 0), (0, 0, 252), (252, 128, 3)
def px(x, y):
    if x < 80: return 1
    if y < 100: return 2
    if x >= 390 and y >= 290: return 4
    return 3
stride = (W + 3) & ~3
rows = b''.join(bytes(px(x, y) for x in range(W)) + bytes(stride - W) for y in reversed(range(H)))
colours = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
offset = 14 + 40 + len(colours)
data = (b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
        + struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
        + colours + rows)
open(sys.argv[1], 'wb').write(data)
PY
RED=FF0000 GREEN=00FF00 BLUE=0000FF ORANGE=FF8200 BLACK=000000

wid=
scale=1 ox=0 oy=0
start_probe() {  # window title, probe arguments...
  local title=$1
  shift
  : >"$work/probe.out"
  (cd "$work" && exec "$probe" "$@") >"$work/probe.out" 2>"$work/probe.err" &
  app_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
  [ -n "$wid" ] || fail "no visible window \"$title\""
  timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
  measure_window
}

TOP_LEFT=(40,50=$RED 79,150=$RED 80,150=$BLUE 80,50=$GREEN 200,99=$GREEN 200,100=$BLUE
          319,199=$BLUE)

echo "== GFXDUMP keys"
start_probe "GFXDUMP preview" PATTERN.BMP 2
echo "window scale $scale"
expect_screen "top-left corner shown" "${TOP_LEFT[@]}"
xdotool key Right
expect_screen "Right moves one column" 78,150=$RED 79,150=$BLUE 79,50=$GREEN 318,199=$BLUE
xdotool key End
expect_screen "End shows the bottom-right corner" 0,0=$BLUE 0,199=$BLUE 319,0=$BLUE \
  309,189=$BLUE 310,190=$ORANGE 319,199=$ORANGE
xdotool key Up
expect_screen "Up shows row 99 on top" 0,0=$GREEN 0,1=$BLUE 319,0=$GREEN
xdotool key Left
expect_screen "Left shows column 79 on the left" 0,0=$RED 1,0=$GREEN 0,1=$RED 1,1=$BLUE
xdotool key Prior
expect_screen "PgUp from row 99 goes to the top" 0,0=$RED 1,99=$GREEN 1,100=$BLUE
xdotool key Down
expect_screen "Down moves one row" 1,98=$GREEN 1,99=$BLUE
xdotool key Home
expect_screen "Home goes back" "${TOP_LEFT[@]}"
xdotool key ctrl+c a
xdotool key space
expect_output "Next"
xdotool key Escape
expect_output "Next EndProgram Done"
expect_exit

echo "== SPRDUMP keys, a resized window"
start_probe "SPRDUMP preview" /s PATTERN.BMP 2
# Moved to the corner first, so that the whole window fits on the 1024 x 768 display.
timeout 10 xdotool windowmove --sync "$wid" 0 0 || fail "could not move the window"
timeout 10 xdotool windowsize --sync "$wid" 1000 700 || fail "could not resize the window"
measure_window
[ "$scale" = 3 ] || fail "scale $scale in a 1000 x 700 window"
expect_screen "scaled by 3 and centred" @5,5=$BLACK @995,695=$BLACK "${TOP_LEFT[@]}"
xdotool key Next
expect_screen "PgDn stops at the last 200 rows" 0,0=$RED 80,0=$BLUE 309,189=$BLUE
xdotool key End
expect_screen "End shows the bottom-right corner" 0,0=$BLUE 310,190=$ORANGE 309,189=$BLUE
xdotool key KP_Home
expect_screen "keypad Home (no Num Lock) goes back" "${TOP_LEFT[@]}"
xdotool key KP_End
expect_screen "keypad End (no Num Lock)" 0,0=$BLUE 310,190=$ORANGE 309,189=$BLUE
xdotool key Escape
expect_output "Next"
expect_screen "the second showing starts at the top left" "${TOP_LEFT[@]}"
xdotool key ctrl+c
expect_output "Next EndProgram Done"
expect_exit

# Closing the window is the program's end key: Esc in GFXDUMP, Ctrl-C in SPRDUMP. There is no
# window manager on Xvfb, so a small X client sends the close request a window manager would.
cat >"$work/close.c" <<'C'
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d || argc < 2) return 1;
  Window w = (Window)strtoul(argv[1], NULL, 0);
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}
C
if cc -o "$work/close" "$work/close.c" -lX11 2>/dev/null; then
  echo "== closing the window"
  start_probe "GFXDUMP preview" PATTERN.BMP 3
  xdotool key Return
  expect_output "Next"
  "$work/close" "$wid" || fail "could not send the close request"
  expect_output "Next EndProgram Done"
  expect_exit
  start_probe "SPRDUMP preview" /s PATTERN.BMP 3
  xdotool key Escape
  expect_output "Next"
  "$work/close" "$wid" || fail "could not send the close request"
  expect_output "Next EndProgram Done"
  expect_exit
  echo "ok: closing ends the program in both styles"
else
  echo "not checked: closing the window (no C compiler or Xlib headers)"
fi
echo "preview window: all checks passed"
