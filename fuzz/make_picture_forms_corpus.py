#!/usr/bin/env python3
"""Writes the seeds of fuzz_png and the newer BMP and palette forms of fuzz_bmp and fuzz_palette:
small pictures as Pillow and ImageMagick write them. Run with the Python that has Pillow, from
anywhere; needs ImageMagick's convert."""
import os
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 6, 4


def out(kind, name, data):
    folder = os.path.join(HERE, "corpus", kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def colour(i):
    return (8 * i + 1, (20 * i + 2) % 256, (30 * i + 3) % 256)


def indexed(n):
    im = Image.new("P", (W, H))
    im.putpalette([c for i in range(n) for c in colour(i)])
    im.putdata([(x + W * y) % n for y in range(H) for x in range(W)])
    return im


rgb = Image.new("RGB", (W, H))
rgb.putdata([colour((x + W * y) % 30) for y in range(H) for x in range(W)])
rgba = Image.new("RGBA", (W, H))
rgba.putdata([colour(x + W * y) + ((x * 60) % 256,) for y in range(H) for x in range(W)])

with tempfile.TemporaryDirectory() as work:
    def path(name):
        return os.path.join(work, name)

    def keep(kind, name):
        with open(path(name), "rb") as f:
            out(kind, name, f.read())

    def im(*args):
        subprocess.run(["convert"] + [path(a) if "." in a and ":" not in a else
                                      (a.split(":")[0] + ":" + path(a.split(":")[1]) if ":" in a else a)
                                      for a in args], check=True)

    for n, bits in ((2, 1), (4, 2), (16, 4), (30, 8)):
        indexed(n).save(path("pil_p%d.png" % bits))
        keep("png", "pil_p%d.png" % bits)
    indexed(30).save(path("pil_p_trns.png"), transparency=3)
    keep("png", "pil_p_trns.png")
    for image, name in ((rgb, "pil_rgb.png"), (rgba, "pil_rgba.png"), (rgb.convert("L"), "pil_l.png"),
                        (rgba.convert("LA"), "pil_la.png")):
        image.save(path(name))
        keep("png", name)
    Image.new("I;16", (W, H), 1000).save(path("pil_i16.png"))
    keep("png", "pil_i16.png")
    im("pil_rgb.png", "-interlace", "PNG", "PNG24:im_rgb_interlaced.png")
    im("pil_p8.png", "-interlace", "PNG", "PNG8:im_p8_interlaced.png")
    im("pil_rgb.png", "-depth", "16", "PNG48:im_rgb48.png")
    im("pil_rgba.png", "-depth", "16", "PNG64:im_rgba64.png")
    for name in ("im_rgb_interlaced.png", "im_p8_interlaced.png", "im_rgb48.png", "im_rgba64.png"):
        keep("png", name)

    rgb.save(path("pil_rgb.bmp"))
    rgba.save(path("pil_rgba.bmp"))
    for name in ("pil_rgb.bmp", "pil_rgba.bmp"):
        keep("bmp", name)
    im("pil_p1.png", "-type", "Palette", "-colors", "2", "BMP3:im_1.bmp")
    im("pil_p4.png", "-type", "Palette", "-compress", "none", "BMP3:im_4.bmp")
    im("pil_p8.png", "-type", "Palette", "-compress", "RLE", "BMP3:im_rle8.bmp")
    im("pil_p8.png", "-type", "Palette", "BMP2:im_core8.bmp")
    im("pil_rgb.png", "-type", "TrueColor", "BMP2:im_core24.bmp")
    im("pil_rgba.png", "-type", "TrueColorAlpha", "BMP:im_argb32.bmp")
    im("pil_rgb.png", "-define", "bmp:subtype=RGB565", "BMP:im_565.bmp")
    im("pil_rgba.png", "-define", "bmp:subtype=ARGB4444", "BMP:im_4444.bmp")
    for name in ("im_1.bmp", "im_4.bmp", "im_rle8.bmp", "im_core8.bmp", "im_core24.bmp", "im_argb32.bmp",
                 "im_565.bmp", "im_4444.bmp"):
        keep("bmp", name)

# RLE4, which neither tool writes: a run, literals, a skip, the end.
rle4 = bytes([4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 0, 2, 0x66, 0, 1])
table = b"".join(bytes((i * 16, i * 16, i * 16, 0)) for i in range(16))
import struct
info = struct.pack("<IiiHHIIiiII", 40, 4, 3, 1, 4, 2, len(rle4), 0, 0, 16, 16)
offset = 14 + len(info) + len(table)
out("bmp", "rle4", b"BM" + struct.pack("<IHHI", offset + len(rle4), 0, 0, offset) + info + table + rle4)

# Palettes: the selector byte first (see fuzz_palette.cpp): 0 the packer with the name P.PLT,
# 4 the packer with P.PAL.
jasc = "JASC-PAL\r\n0100\r\n16\r\n" + "".join("%d %d %d\r\n" % colour(i) for i in range(16))
gimp = "GIMP Palette\nName: Seed\nColumns: 4\n#\n" + "".join("%3d %3d %3d\tc%d\n" % (colour(i) + (i,))
                                                            for i in range(16))
out("palette", "jasc_packer", bytes([4]) + jasc.encode())
out("palette", "gimp_dumper", bytes([5]) + gimp.encode())
act = bytes(c for i in range(256) for c in colour(i % 30))
out("palette", "act_packer", bytes([4]) + act)
out("palette", "act_counted_sprite_packer", bytes([6]) + act + bytes((0, 16, 0xFF, 0xFF)))
