#!/usr/bin/env bash
# A makefile batch asks the system only what its folder index cannot answer: no call fails in a
# run of SIMPLE blocks, for new outputs or for outputs replaced (besides the dynamic loader's
# look for /etc/ld.so.preload), and the calls per block do not grow with the blocks.
# Usage: batch_syscalls.sh BUILD_DIR SOURCE_DIR. Exit 77 when strace or python3 is missing.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
strace -qq -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || fail "no work folder"
python3 "$src/bench/make_picture.py" 16 16 Tile.bmp >/dev/null || fail "could not make the picture"
mkdir -p Art
make_batch() { # $1 blocks: outputs in Art, named in upper case, the input in another case
  python3 - "$1" <<'PY'
import sys
with open("batch.txt", "w", newline="\r\n") as f:
    for i in range(int(sys.argv[1])):
        f.write(f"SIMPLE ART\\T{i:04d}.BM\nTILE.BMP\n\n")
PY
}
# Prints the number of failing calls and of all calls of one run.
traced() {
  strace -f -qq -o trace.txt "$build/gfxpack" batch.txt >out.txt 2>&1 || { cat out.txt; fail "gfxpack failed"; }
  grep -v 'ld\.so\.preload' trace.txt | grep -c ' = -1 ' || true
  grep -c . trace.txt
}
for blocks in 20 200; do
  make_batch "$blocks"
  rm -f Art/*
  read -r failing_new calls_new < <(traced | tr '\n' ' ')
  [ "$(ls Art | wc -l)" = "$blocks" ] || fail "$blocks blocks wrote $(ls Art | wc -l) files"
  [ "$failing_new" = 0 ] || { grep ' = -1 ' trace.txt | head; fail "$failing_new failing calls in $blocks new outputs"; }
  read -r failing_old calls_old < <(traced | tr '\n' ' ')
  [ "$failing_old" = 0 ] || { grep ' = -1 ' trace.txt | head; fail "$failing_old failing calls in $blocks replaced outputs"; }
  echo "$blocks blocks: $calls_new calls (new outputs), $calls_old (replaced)"
  eval "calls_$blocks=$calls_new"
done
# Ten times the blocks: at most ten times the calls of the blocks, plus the start-up's.
per_block=$(( (calls_200 - calls_20) / 180 ))
[ "$per_block" -le 30 ] || fail "$per_block calls per block"
echo "$per_block calls per block"
