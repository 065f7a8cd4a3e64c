#!/usr/bin/env bash
# The progress line of a whole archive's dump: drawn on standard error when it is a terminal
# (count, total, rate, time left; wiped at the end), and nothing of it when standard error is a
# file, or in the DOS console.
# Usage: progress_line.sh BUILD_DIR SOURCE_DIR. Exit 77 when script(1) or python3 is missing.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
command -v script >/dev/null || { echo "skipped: script is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || fail "no work folder"
# Enough walls that one job takes more than the half second before the line is drawn.
python3 "$src/bench/make_picture.py" 64 64 wall.bmp >/dev/null || fail "could not make the picture"
{
  for i in $(seq 0 2999); do printf 'SIMPLE w%04d.bm\nwall\n\n' "$i"; done
  printf 'GOB walls.gob 3000\n'
  for i in $(seq 0 2999); do printf 'w%04d.bm\n' "$i"; done
} >walls.txt
"$build/gfxpack" walls.txt >/dev/null || fail "could not pack the archive"

script -qec "'$build/gfxdump' -j1 /r/p walls.gob tty >/dev/null" /dev/null >terminal.txt 2>&1 ||
  fail "the dump on a terminal failed: $(cat terminal.txt)"
grep -aq '/3000 members \[' terminal.txt || fail "no progress line on a terminal: $(head -c 300 terminal.txt)"
grep -aqE '[0-9.]+/s [0-9]+:[0-9]{2} left' terminal.txt || fail "no rate and time left: $(head -c 300 terminal.txt)"
tail -c 8 terminal.txt | od -c | grep -q '033' || fail "the line is not wiped at the end"

"$build/gfxdump" -j1 /r/p walls.gob file >out.txt 2>err.txt || fail "the dump to files failed"
[ ! -s err.txt ] || fail "standard error is not a terminal, yet: $(head -c 200 err.txt)"
grep -aq 'members \[' out.txt && fail "a progress line on standard output"
script -qec "'$build/gfxdump' --dos -j1 /r/p walls.gob dos" /dev/null >dos.txt 2>&1 || fail "the DOS dump failed"
grep -aq 'members \[' dos.txt && fail "a progress line in the DOS console"
echo "ok: the progress line on a terminal only"
