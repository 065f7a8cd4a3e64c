#!/usr/bin/env bash
# The Python module installed: cmake --install puts the package into the interpreter's
# site-packages under the prefix, and cpack writes it as the package python3-gfxkit (the
# interpreter and numpy its dependencies, the programs' package without it). Both copies import
# and write the BM gfxpack writes for the same picture. Usage: python_package.sh BUILD_DIR
# SOURCE_DIR; exit 77 when the module is not built, or cpack or dpkg-deb is missing.
set -u
build=$(cd "$1" && pwd)
python=$(sed -n 's/^GFXKIT_PYTHON_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$python" ] || { echo "skipped: the Python module is not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cd "$work" || fail "no work folder"
"$python" - <<'PY' || fail "could not write the picture"
import struct
w, h = 12, 9
colours = b''.join(bytes((i, 255 - i, i // 2, 0)) for i in range(256))
stride = (w + 3) & ~3
rows = b''.join(bytes((x * 5 + y * 11) % 256 for x in range(w)) + bytes(stride - w) for y in range(h))
offset = 14 + 40 + len(colours)
open('wall.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(rows), 0, 0, 256, 0) + colours + rows)
PY
"$build/gfxpack" --posix /t wall.bmp wall.bm >/dev/null || fail "gfxpack"

# The module of a tree (its site-packages folder given) builds the same BM from the picture.
check() {  # what, folder that holds gfxkit/
  PYTHONPATH=$2 PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, gfxkit
assert gfxkit.__file__.startswith(sys.argv[1]), gfxkit.__file__
bm = gfxkit.BM.from_picture("wall.bmp", transparent=True)
assert bm.to_bytes() == open("wall.bm", "rb").read(), "not the BM gfxpack writes"
assert gfxkit.open("wall.bm").to_bytes() == bm.to_bytes()
' "$2" || fail "$1: the installed module does not work"
  for f in __init__.py __init__.pyi _gfxkit.pyi py.typed; do
    [ -f "$2/gfxkit/$f" ] || fail "$1: no gfxkit/$f"
  done
  echo "ok: $1 imports from $2 and writes gfxpack's BM"
}

cmake --install "$build" --prefix "$work/prefix" --component python >"$work/install.log" 2>&1 ||
  fail "install: $(tail -5 "$work/install.log")"
init=$(find "$work/prefix" -path '*/gfxkit/__init__.py')
[ -n "$init" ] || fail "cmake --install put no gfxkit/__init__.py under the prefix"
site=$(dirname "$(dirname "$init")")
case $(basename "$site") in site-packages | dist-packages) ;; *) fail "installed into $site, no site-packages" ;; esac
check "cmake --install" "$site"

command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "skipped: no cpack or dpkg-deb"; exit 77; }
(cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/pkg/python3-gfxkit_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no python3-gfxkit_*.deb: $(ls "$work/pkg")"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = python3-gfxkit ] || fail "the package is not named python3-gfxkit"
[ "$(dpkg-deb -f "$deb" Section)" = python ] || fail "section $(dpkg-deb -f "$deb" Section)"
depends=$(dpkg-deb -f "$deb" Depends)
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for needed in "python3 (>= $version~)" "python3-numpy"; do
  grep -qF "$needed" <<<"$depends" || fail "Depends '$depends' lacks $needed"
done
contents=$(dpkg-deb -c "$deb")
programs=$(dpkg-deb -c "$work"/pkg/gfxkit_*.deb)
not_root=$(awk '$2 != "root/root"' <<<"$contents")
[ -z "$not_root" ] || fail "files not owned by root: $not_root"
grep -q '\./usr/lib/python3/dist-packages/gfxkit/_gfxkit\.cpython' <<<"$contents" ||
  fail "no module in /usr/lib/python3/dist-packages: $contents"
if grep -q 'gfxkit/__init__' <<<"$programs"; then fail "the programs' package holds the module too"; fi
if grep -q 'usr/bin/' <<<"$contents"; then fail "python3-gfxkit holds programs"; fi
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
[ -s "$work/root/usr/share/doc/python3-gfxkit/PYTHON.md" ] || fail "python3-gfxkit has no PYTHON.md"
check "python3-gfxkit" "$work/root/usr/lib/python3/dist-packages"
echo "python package passed"
