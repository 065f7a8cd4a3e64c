#!/usr/bin/env bash
# A run ended by a signal in the middle of writing: the earlier output is kept whole or the new
# one is there complete, never a mix or a cut file, and no temporary file is left behind.
# Usage: killed_run.sh BUILD_DIR SOURCE_DIR. Exit 77 when python3 is missing.
set -u
build=$(cd "$1" && pwd)
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A 4096 x 2048 picture of noise (8 MiB), as an 8-bit BMP.
python3 - "$work/big.bmp" <<'PY' || fail "could not write the picture"
import os, struct, sys
W, H = 4096, 2048
rows = os.urandom(W * H)
colours = b''.join(bytes((i, i, i, 0)) for i in range(256))
offset = 14 + 40 + len(colours)
open(sys.argv[1], 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    + struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, len(rows), 0, 0, 256, 0) + colours + rows)
PY
cd "$work" || fail "no work folder"
"$build/gfxpack" big.bmp whole.bm >/dev/null
[ -s whole.bm ] || fail "the complete run wrote no BM"
printf 'earlier' >earlier.bm

kept=0
for delay in 0.001 0.005 0.01 0.02 0.04 0.08; do
  cp earlier.bm out.bm
  "$build/gfxpack" big.bmp out.bm >/dev/null &
  pid=$!
  sleep "$delay"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if ! cmp -s out.bm earlier.bm && ! cmp -s out.bm whole.bm; then
    fail "after a kill at ${delay}s OUT.BM is neither the earlier file nor the complete one"
  fi
  cmp -s out.bm earlier.bm && kept=$((kept + 1))
  leftover=$(find . -name '.out.bm.*' | head -n1)
  [ -z "$leftover" ] || fail "after a kill at ${delay}s the temporary file $leftover is left"
done
# The shortest delays end the run before its output is complete.
[ "$kept" -gt 0 ] || fail "no kill came before the output was complete"

# A file size limit (ulimit -f) met part way: a write fault, said and counted, no temporary file
# left and the earlier file kept, not a run ended by the signal the system sends.
cp earlier.bm out.bm
(ulimit -f 1024 && exec "$build/gfxpack" --posix big.bmp out.bm >xfsz.out 2>xfsz.err)
status=$?
[ "$status" = 1 ] || fail "past the size limit the run ended with status $status ($(cat xfsz.err))"
grep -q "^Error: Write fault file: out.bm$" xfsz.err || fail "no write fault said: $(cat xfsz.err)"
cmp -s out.bm earlier.bm || fail "past the size limit the earlier OUT.BM was not kept"
leftover=$(find . -name '.out.bm.*' | head -n1)
[ -z "$leftover" ] || fail "past the size limit the temporary file $leftover is left"
echo "killed runs: the earlier file ($kept times) or the complete one, and no temporary file; a size limit is a write fault"
