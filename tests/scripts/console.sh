#!/usr/bin/env bash
# The programs as scripts see them: lines end in LF, errors go to standard error, the exit status
# tells success (0), an error (1) and a usage error (2), and names are shown as they were typed or
# are on disk. --posix and GFXKIT_POSIX=1 ask for the same; --dos or GFXKIT_DOS=1 give the console
# and the exit status of DOS. Also --help and --version.
# Usage: console.sh BUILD_DIR SOURCE_DIR. Exit 77 when python3 is missing.
set -u
build=$(cd "$1" && pwd)
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || fail "no work folder"

python3 - <<'PY' || fail "could not write the picture"
import struct
W, H = 4, 3
colours = b''.join(bytes((i, i, i, 0)) for i in range(256))
rows = bytes(range(1, 13))
offset = 14 + 40 + len(colours)
open('pic.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    + struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, len(rows), 0, 0, 256, 0) + colours + rows)
PY

# run NAME ARGS...: runs a program, keeping its output, errors and exit status.
run() {
  local program=$1
  shift
  "$build/$program" "$@" >out.txt 2>err.txt
  status=$?
}

expect() {  # expect STATUS OUT ERR: the last run's exit status and streams
  [ "$status" = "$1" ] || fail "exit status $status, wanted $1 (out: $(cat -A out.txt) err: $(cat -A err.txt))"
  [ "$(cat out.txt)" = "$2" ] || fail "standard output $(cat -A out.txt), wanted $2"
  [ "$(cat err.txt)" = "$3" ] || fail "standard error $(cat -A err.txt), wanted $3"
}

run gfxpack pic.bmp pic.bm
expect 0 "Writing pic.bm: Simple" ""
run gfxpack nosuch.bmp x.bm
expect 1 "" "Error opening file nosuch.bmp"
run gfxpack --posix Nosuch.BMP x.bm
expect 1 "" "Error opening file Nosuch.BMP"
GFXKIT_POSIX=1 run gfxdump nosuch.bm
expect 1 "" "Error opening file nosuch.bm"
run gfxpack --colour pic.bmp
expect 2 "" "Error: Unknown option --colour"
run gfxpack pic.bmp a.bm b.pal c.bmp
expect 2 "" "Error: Too many file names: c.bmp (a wildcard, or a name with blanks that is not in quotes, gives more names than meant)"
[ -e a.bm ] && fail "a too long command line wrote a file"
run gfxdump pic.bm again.bmp
expect 0 "Saving again.bmp" ""
grep -q $'\r' out.txt && fail "a CR in the output"
# Names as they are on disk, with their folders.
mkdir -p Art out adir shot.bmp
cp pic.bmp Art/Brick.bmp
run gfxpack art/brick.bmp out/brick.bm
expect 0 "Writing out/brick.bm: Simple" ""
run gfxpack art/missing out/missing.bm
expect 1 "" "Error opening file Art/missing.bmp"
# A folder where a file is expected, a folder that is not there.
run gfxpack adir out/adir.bm
expect 1 "" "adir is a folder"
run gfxpack ADIR out/adir.bm
expect 1 "" "adir is a folder"
run gfxdump out/brick.bm shot
expect 1 "" "shot.bmp is a folder"
run gfxpack pic.bmp nodir/pic.bm
expect 1 "" "Folder nodir does not exist"
run gfxdump pic.bm nodir/deeper/pic
expect 1 "" "Folder nodir/deeper does not exist"
# With --dos or GFXKIT_DOS=1: one stream, CR LF, a message line left open, exit status 0. A switch
# wins over the variables; GFXKIT_POSIX=1 wins over GFXKIT_DOS=1.
for form in "--dos" "GFXKIT_DOS=1" "GFXKIT_POSIX=1 --dos"; do
  case $form in
    --dos) run gfxpack --dos nosuch.bmp x.bm ;;
    GFXKIT_DOS=1) GFXKIT_DOS=1 run gfxpack nosuch.bmp x.bm ;;
    *) GFXKIT_POSIX=1 run gfxpack --dos nosuch.bmp x.bm ;;
  esac
  [ "$status" = 0 ] || fail "the DOS form ($form) ended with exit status $status"
  [ "$(cat out.txt)" = "Error opening file NOSUCH.BMP" ] || fail "DOS form ($form): $(cat -A out.txt)"
  [ -s err.txt ] && fail "the DOS form ($form) wrote to standard error"
done
GFXKIT_DOS=1 GFXKIT_POSIX=1 run gfxpack nosuch.bmp x.bm
expect 1 "" "Error opening file nosuch.bmp"
GFXKIT_DOS=1 run gfxpack --posix nosuch.bmp x.bm
expect 1 "" "Error opening file nosuch.bmp"
GFXKIT_DOS=1 run gfxpack art/brick.bmp out/brick2.bm
[ "$(tr -d '\r' <out.txt)" = "Writing OUT\BRICK2.BM: Simple" ] || fail "DOS names: $(cat -A out.txt)"
GFXKIT_DOS=1 run gfxpack pic.bmp pic2.bm
[ "$(od -An -c out.txt | tr -d ' \n')" = 'WritingPIC2.BM:Simple\r\n' ] || fail "DOS form line end: $(cat -A out.txt)"
# An unknown switch is a usage error in the default console, and ignored in the DOS one.
run gfxpack /q pic.bmp pic3.bm
expect 2 "" "Unknown switch /Q"
[ -e pic3.bm ] && fail "a command with an unknown switch wrote a file"
run gfxdump -o pic.bm
expect 2 "" "Unknown switch -O"
GFXKIT_DOS=1 run gfxpack /q pic.bmp pic3.bm
[ "$status" = 0 ] && [ -s pic3.bm ] || fail "the DOS console did not ignore /q: $(cat -A out.txt)"

for program in gfxpack gfxdump sprpack sprdump; do
  upper=$(tr a-z A-Z <<<"$program")
  run "$program" --version
  expect 0 "$upper 1.0" ""
  run "$program" --help
  [ "$status" = 0 ] && grep -q "^$upper" out.txt || fail "$program --help: $(head -2 out.txt)"
  run "$program" -h
  grep -q "^$upper" out.txt || fail "$program -h: $(head -2 out.txt)"
done

# A batch that stops at the first failure, as the README shows it.
cp pic.bmp b.bmp
printf 'not a picture' >bad.bmp
made=()
for f in pic.bmp bad.bmp b.bmp; do
  "$build/gfxpack" "$f" >/dev/null 2>&1 || break
  made+=("$f")
done
[ "${made[*]}" = "pic.bmp" ] || fail "the batch went on past the failure: ${made[*]}"
# Errors that are not read or write faults are errors too: a contact sheet larger than the run
# allows (its pictures are not), a makefile's keyword it does not know. Warnings go to standard
# error and leave the status 0.
printf 'ANIMATED spin.bm 2 5\r\npic\r\npic\r\n\r\n' >spin.txt
run gfxpack spin.txt
expect 0 "Writing spin.bm: Animated, 2 frames, framerate=5" ""
GFXKIT_MAX_PIXELS=20 run gfxdump /c spin.bm
expect 1 "" "Contact sheet too large: 10 x 3 pixels"
[ -e spincs.bmp ] && fail "a refused contact sheet was saved"
printf 'SIMPLE q.bm\r\npic\r\n\r\nANIMATE r.bm 2 5\r\n' >bad.txt
run gfxpack bad.txt
expect 1 "Writing q.bm: Simple" "Unrecongnized keyword: ANIMATE (SIMPLE, ANIMATED, SWITCH, FRAME, DELT, ANIM, FILM, LFD, GOB, CMP, FNT, FONT, MAKE, SET or MESSAGE expected) line: 4"
cp pic.bmp longer-name-here.bmp
run gfxpack longer-name-here.bmp
expect 0 "Writing longer-n.bm: Simple" "Warning: name cut to 8 characters: longer-name-here.bmp gives longer-n"

echo "console: streams, line ends, exit statuses and names as scripts need them; the DOS console on request"
