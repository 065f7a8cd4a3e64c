#!/usr/bin/env bash
# examples/api built against an installed copy of the library (its CMake package, and its
# pkg-config file), and run on a GOB that gfxpack made: it lists the members and writes the first
# frame of every BM, the same picture gfxdump writes.
# Usage: api_example.sh BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "install: $(tail -5 "$work/install.log")"
[ -f "$work/prefix/include/gfxkit/formats/gob.h" ] || fail "no public headers installed"
# A library built with the sanitizers needs them in the program that links it too.
sanitize=()
if grep -q '^GFXKIT_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  sanitize=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
fi
cmake -S "$src/examples/api" -B "$work/api" -DCMAKE_PREFIX_PATH="$work/prefix" "${sanitize[@]}" \
  >"$work/configure.log" 2>&1 || fail "configure: $(tail -20 "$work/configure.log")"
cmake --build "$work/api" >"$work/build.log" 2>&1 || fail "build: $(tail -20 "$work/build.log")"

# The pkg-config file gives a working command line too.
if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --static --cflags --libs gfxkit) ||
    fail "pkg-config knows no gfxkit"
  # shellcheck disable=SC2086
    c++ -o "$work/gobpng-pc" "$src/examples/api/gobpng.cpp" $flags ${sanitize[@]:+-fsanitize=address,undefined} \
    2>"$work/pc.log" ||
    fail "built with pkg-config: $(tail -5 "$work/pc.log")"
fi

cd "$work" || fail "no work folder"
python3 - <<'PY' || fail "could not write the pictures"
import struct
def bmp(name, w, h, seed):
    colours = b''.join(bytes((i, i, i, 0)) for i in range(256))
    stride = (w + 3) & ~3
    rows = b''.join(bytes((x * 7 + y * 3 + seed) % 256 for x in range(w)) + bytes(stride - w) for y in range(h))
    offset = 14 + 40 + len(colours)
    open(name, 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
        + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(rows), 0, 0, 256, 0) + colours + rows)
bmp('wall.bmp', 16, 8, 1)
bmp('door.bmp', 6, 10, 50)
PY
"$build/gfxpack" --posix wall.bmp WALL.BM >/dev/null || fail "gfxpack wall"
"$build/gfxpack" --posix door.bmp DOOR.BM >/dev/null || fail "gfxpack door"
printf 'some text' >NOTES.TXT
printf 'GOB mod.gob 3\r\nWALL.BM\r\nNOTES.TXT\r\nDOOR.BM\r\n\r\n' >mod.txt
"$build/gfxpack" --posix mod.txt >/dev/null || fail "gfxpack mod.txt"

"$work/api/gobpng" mod.gob out >list.txt 2>err.txt || fail "gobpng: $(cat err.txt)"
grep -q '^NOTES.TXT 9 bytes$' list.txt || fail "members: $(cat list.txt)"
ext=png
grep -q '\.bmp (' list.txt && ext=bmp
for bm in wall door; do
  "$build/gfxdump" --posix "$(tr a-z A-Z <<<"$bm").BM" "dumped-$bm.$ext" >/dev/null || fail "gfxdump $bm"
  cmp -s "out/$(tr a-z A-Z <<<"$bm").$ext" "dumped-$bm.$ext" || fail "$bm: not the picture gfxdump writes"
done
[ -z "${flags+x}" ] || { "$work/gobpng-pc" mod.gob out2 >/dev/null 2>&1 || fail "the pkg-config build does not run"; }
echo "examples/api: built against the installed library, lists the GOB and writes its BMs' pictures"
