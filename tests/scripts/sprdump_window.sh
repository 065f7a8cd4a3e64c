#!/usr/bin/env bash
# SPRDUMP's preview in the real window: on a private Xvfb display SPRDUMP shows the cells of a
# WAX file that SPRPACK built; xdotool presses the keys and ImageMagick's import checks what
# the window shows. Esc moves on to the next cell, whose smaller rectangle leaves the rest of
# the last one cleared; Ctrl-C ends the run with "Terminated".
# Usage: sprdump_window.sh BUILD_DIR SOURCE_DIR. Exit 77 when the tools or SDL2 are missing.
set -u
build=$(cd "$1" && pwd)

source "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
require_tools Xvfb xdotool import convert python3 timeout
# SDL2 is opened at run time; a build with the window names the library inside the program.
grep -q libSDL2 "$build/sprdump" || { echo "skipped: sprdump has no SDL2 window"; exit 77; }

fail() {
  echo "FAIL: $*"
  [ -s "$work/dump.out" ] && { echo "-- sprdump output:"; cat "$work/dump.out"; }
  exit 1
}

# Cell 0: 100 x 80 of colour 1 with a 10 x 10 block of colour 3 at its top left; cell 1: 40 x 30
# of colour 2. The palette makes 1 red, 2 green and 3 blue.
python3 - "$work" <<'PY' || fail "could not write the pictures"
import os, struct, sys
work = sys.argv[1]
def bmp(name, w, h, px):
    stride = (w + 3) & ~3
    rows = b''.join(bytes(px(x, y) for x in range(w)) + bytes(stride - w) for y in reversed(range(h)))
    table = bytes(1024)
    off = 14 + 40 + len(table)
    open(os.path.join(work, name), 'wb').write(
        b'BM' + struct.pack('<IHHI', off + len(rows), 0, 0, off)
        + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0) + table + rows)
bmp('big.bmp', 100, 80, lambda x, y: 3 if x < 10 and y < 10 else 1)
bmp('small.bmp', 40, 30, lambda x, y: 2)
pal = bytearray(768)
pal[3:12] = bytes([63, 0, 0, 0, 63, 0, 0, 0, 63])
open(os.path.join(work, 'show.pal'), 'wb').write(pal)
open(os.path.join(work, 'make.txt'), 'w').write(
    'WAX show\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0,1\n'
    'FRAMES 2\n0: CELL=0\n1: CELL=1\nCELLS 2\n0: BMP=big\n1: BMP=small\n\n')
PY
(cd "$work" && "$build/sprpack" make.txt >/dev/null) && [ -s "$work/show.wax" ] || fail "sprpack did not build show.wax"

start_xvfb

(cd "$work" && exec "$build/sprdump" /s/m show.wax show.pal) >"$work/dump.out" 2>"$work/dump.err" &
app_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^SPRDUMP preview( - |$)' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no visible SPRDUMP window"
timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
measure_window

RED=FF0000 GREEN=00FF00 BLUE=0000FF BLACK=000000
expect_screen "cell 0 from the top left" 5,5=$BLUE 15,5=$RED 99,79=$RED 100,79=$BLACK 99,80=$BLACK
xdotool key Escape
expect_screen "Esc shows cell 1, the rest of cell 0 cleared" 0,0=$GREEN 39,29=$GREEN 40,29=$BLACK \
  39,30=$BLACK 99,79=$BLACK
xdotool key ctrl+c
expect_exit "sprdump after Ctrl-C"
# The dump's pictures take their names when it is over: the one saved, not the one Ctrl-C left.
[ -s "$work/show000.bmp" ] || fail "cell 0 was not saved after Esc"
[ "$(tr -d '\r' <"$work/dump.out")" = "Terminated" ] || fail "sprdump did not print just Terminated"
[ -e "$work/show001.bmp" ] && fail "cell 1 was saved after Ctrl-C"
[ -e "$work/show.txt" ] && fail "a makefile was written after Ctrl-C"
echo "sprdump window: all checks passed"
