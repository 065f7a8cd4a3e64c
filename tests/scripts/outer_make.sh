#!/usr/bin/env bash
# An outer Makefile drives the suite with the rules of --deps: after an edit of one picture of a
# whole archive's tree, make runs gfxpack, which converts that member only and builds the archive
# again; with nothing changed make runs nothing.
# Usage: outer_make.sh BUILD_DIR SOURCE_DIR. Exit 77 when make or python3 is missing.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
command -v make >/dev/null || { echo "skipped: make is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || fail "no work folder"
for n in a b c; do python3 "$src/bench/make_picture.py" 16 16 "$n.bmp" >/dev/null || fail "no picture"; done
printf 'SIMPLE a.bm\na\n\nSIMPLE b.bm\nb\n\nFRAME c.fme\nc\n\nGOB mod.gob 3\na.bm\nb.bm\nc.fme\n' >mod.txt
"$build/gfxpack" mod.txt >/dev/null || fail "could not pack the archive"
"$build/gfxdump" /r mod.gob >/dev/null || fail "could not dump the archive"
"$build/gfxpack" mod.txt | grep -q '^Up to date' ||
  { echo "skipped: gfxpack is built without libxxhash (every run converts)"; exit 77; }
cat >Makefile <<MAKE
mod/mod.gob:
	"$build/gfxpack" --deps mod.d mod/mod.txt
-include mod.d
MAKE
make -s >first.txt 2>&1 || fail "the first make failed: $(cat first.txt)"
cmp -s mod/mod.gob mod.gob || fail "the archive of the tree is not the archive dumped"
grep -q '^mod/mod.gob: .*mod/a.bm/a.bmp' mod.d || fail "the archive's rule names no picture: $(cat mod.d)"
[ -z "$(make -s 2>&1)" ] || fail "make ran something with nothing changed"
sleep 1
python3 - <<'PY' || fail "could not edit the picture"
data = bytearray(open("mod/b.bm/b.bmp", "rb").read())
data[-1] ^= 0x11
open("mod/b.bm/b.bmp", "wb").write(data)
PY
make -s >second.txt 2>&1 || fail "make after the edit failed: $(cat second.txt)"
grep -q 'Writing mod/b.bm/b.bm' second.txt || fail "the edited member was not converted: $(cat second.txt)"
grep -q 'Writing mod/a.bm/a.bm' second.txt && fail "an unchanged member was converted: $(cat second.txt)"
grep -q 'Writing mod/mod.gob' second.txt || fail "the archive was not built again: $(cat second.txt)"
cmp -s mod/mod.gob mod.gob && fail "the archive did not change with its member"
echo "ok: make drives the rebuild through --deps"
