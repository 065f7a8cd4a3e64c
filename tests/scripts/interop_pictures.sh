#!/bin/bash
# The BMP and PCX files GFXDUMP writes open with the same pixels and palette in Pillow,
# ImageMagick and netpbm. Odd widths and bytes of 0xC0 and above are included on purpose.
# (A single BM cannot be one pixel wide: width 1 marks the multiple form.)
# Usage: interop_pictures.sh BUILD_DIR SOURCE_DIR; exit 77 when none of the tools is there.
set -u
build=$(cd "$1" && pwd)
gfxdump="$build/gfxdump"
# The Debian python3-pil lives with the system interpreter; another python3 may come first.
python=python3
if ! python3 -c "import PIL" 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
command -v $python >/dev/null || { echo "no python3"; exit 77; }
[ -x "$gfxdump" ] || { echo "no $gfxdump"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

$python - "$gfxdump" <<'PY'
import os, shutil, struct, subprocess, sys

gfxdump = sys.argv[1]
sizes = [(2, 1), (3, 5), (33, 7), (64, 64), (317, 2), (2, 300)]

def pixel(x, y, w, h):
    # Runs of equal bytes along rows (PCX codes them), values across the whole range.
    return ((x // 3) * 37 + y * 11 + w) & 0xFF

pal6 = bytes(v for i in range(256) for v in ((i * 5) % 64, 63 - i % 64, (i * 3 + 7) % 64))
palette = [(pal6[3 * i] * 4, pal6[3 * i + 1] * 4, pal6[3 * i + 2] * 4) for i in range(256)]
open("game.pal", "wb").write(pal6)

def bm(w, h):
    head = b"BM \x1e" + struct.pack("<HHHHBBhI", w, h, w, h, 0x36, max(h.bit_length() - 1, 0), 0, w * h) + bytes(12)
    # Column by column, bottom pixel first.
    data = bytes(pixel(x, h - 1 - k, w, h) for x in range(w) for k in range(h))
    return head + data

pictures = []
for n, (w, h) in enumerate(sizes):
    name = "p%d" % n
    open(name + ".bm", "wb").write(bm(w, h))
    for switch, ext in (("", ".bmp"), ("/x", ".pcx")):
        r = subprocess.run([gfxdump, switch, name + ".bm", "game.pal"] if switch else
                           [gfxdump, name + ".bm", "game.pal"], capture_output=True)
        if r.returncode != 0 or not os.path.exists(name + ext):
            print("gfxdump failed on", name, switch, r.stdout)
            sys.exit(1)
        pictures.append((name + ext, w, h))

failures = 0
checked = []

def compare(tool, path, w, h, rgb_at):
    global failures
    for y in range(h):
        for x in range(w):
            want = palette[pixel(x, y, w, h)]
            got = rgb_at(x, y)
            if tuple(got) != want:
                print("%s: %s pixel (%d,%d) is %s, expected %s" % (tool, path, x, y, got, want))
                failures += 1
                return

try:
    from PIL import Image
    for path, w, h in pictures:
        im = Image.open(path)
        im.load()
        if im.size != (w, h) or im.mode != "P":
            print("Pillow: %s is %s %s" % (path, im.size, im.mode)); failures += 1; continue
        pal = im.getpalette()
        if [tuple(pal[3 * i:3 * i + 3]) for i in range(256)] != palette:
            print("Pillow: %s palette differs" % path); failures += 1
        for y in range(h):
            row = [im.getpixel((x, y)) for x in range(w)]
            if row != [pixel(x, y, w, h) for x in range(w)]:
                print("Pillow: %s row %d differs" % (path, y)); failures += 1; break
    checked.append("Pillow")
except ImportError:
    print("Pillow not installed: skipped")

def read_ppm(data):
    # P6 with maxval 255: magic, width, height, maxval, one white space, then the rows.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n": pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace(): pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos + 1:]

def via_ppm(tool, command):
    global failures
    for path, w, h in pictures:
        cmd = command(path)
        if cmd is None: continue
        r = subprocess.run(cmd, capture_output=True)
        if r.returncode != 0:
            print("%s failed on %s: %s" % (tool, path, r.stderr.decode(errors="replace"))); failures += 1; continue
        pw, ph, rgb = read_ppm(r.stdout)
        if (pw, ph) != (w, h):
            print("%s: %s is %dx%d" % (tool, path, pw, ph)); failures += 1; continue
        compare(tool, path, w, h, lambda x, y: tuple(rgb[3 * (y * w + x):3 * (y * w + x) + 3]))
    checked.append(tool)

if shutil.which("convert"):
    via_ppm("ImageMagick", lambda p: ["convert", p, "-depth", "8", "ppm:-"])
else:
    print("ImageMagick not installed: skipped")

if shutil.which("bmptopnm") and shutil.which("pcxtoppm"):
    via_ppm("netpbm", lambda p: ["bmptopnm", p] if p.endswith(".bmp") else ["pcxtoppm", p])
else:
    print("netpbm not installed: skipped")

if not checked:
    sys.exit(77)
print("checked %d pictures with %s: %s" % (len(pictures), ", ".join(checked),
                                            "all equal" if failures == 0 else "%d differences" % failures))
sys.exit(1 if failures else 0)
PY
