#!/usr/bin/env bash
# A makefile batch asks the system only what its folder index cannot answer: no call fails in a
# run of SIMPLE blocks, for new outputs or for outputs replaced (besides the dynamic loader's
# look for /etc/ld.so.preload, and in a sanitizer build the runtime's own calls, the same in
# every run), and the calls per block do not grow with the blocks. One job at a time: the
# threads of jobs at once wait on each other (futex calls that come back EAGAIN).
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
# The leak check of a sanitizer build cannot run under a tracer.
export ASAN_OPTIONS=detect_leaks=0
make_batch() { # $1 blocks: outputs in Art, named in upper case, the input in another case
  python3 - "$1" <<'PY'
import sys
with open("batch.txt", "w", newline="\r\n") as f:
    for i in range(int(sys.argv[1])):
        f.write(f"SIMPLE ART\\T{i:04d}.BM\nTILE.BMP\n\n")
PY
}
# One traced run: sets failing (calls that failed) and calls (all calls).
traced() {
  strace -f -qq -o trace.txt "$build/gfxpack" -j1 "$@" batch.txt >out.txt 2>&1 || { cat out.txt; fail "gfxpack failed"; }
  failing=$(grep -v 'ld\.so\.preload' trace.txt | grep -c ' = -1 ')
  calls=$(grep -c . trace.txt)
}
# The calls that fail in any run of one block: none, but for a sanitizer's runtime.
make_batch 1
rm -f Art/* .gfxkit-state
traced
base=$failing
if [ "$base" != 0 ] && ! grep -q "AddressSanitizer" "$build/gfxpack"; then
  grep ' = -1 ' trace.txt | grep -v 'ld\.so\.preload' | head
  fail "$base failing calls in a batch of one block"
fi
for blocks in 20 200; do
  make_batch "$blocks"
  rm -f Art/* .gfxkit-state  # a state of outputs removed would ask for them
  traced
  [ "$(ls Art | wc -l)" = "$blocks" ] || fail "$blocks blocks wrote $(ls Art | wc -l) files"
  [ "$failing" = "$base" ] || { grep ' = -1 ' trace.txt | tail; fail "$failing failing calls in $blocks new outputs ($base in one)"; }
  calls_new=$calls
  # Nothing changed: --always has every block replace its output.
  traced --always
  [ "$failing" = "$base" ] || { grep ' = -1 ' trace.txt | tail; fail "$failing failing calls in $blocks replaced outputs ($base in one)"; }
  echo "$blocks blocks: $calls_new calls (new outputs), $calls (replaced)"
  eval "calls_$blocks=$calls_new"
done
# The calls of the blocks beyond the start-up's, per block, as the batch grows.
per_block=$(( (calls_200 - calls_20) / 180 ))
[ "$per_block" -le 30 ] || fail "$per_block calls per block"
echo "$per_block calls per block"
