#!/usr/bin/env python3
"""Writes the small seed corpora of fuzz_bmp, fuzz_pcx and fuzz_palette (run from anywhere)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def out(kind, name, data):
    folder = os.path.join(HERE, "corpus", kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def pixels(w, h):
    return [[(x * 37 + y * 11) % 256 for x in range(w)] for y in range(h)]  # top row first


def bmp(w, h, info=40, colours=0, top_down=False, gap=0):
    stored = colours or 256
    stride = (w + 3) & ~3
    rows_at = 14 + info + 4 * stored + gap
    rows = pixels(w, h)
    if not top_down:
        rows = rows[::-1]
    body = b"".join(bytes(r) + bytes(stride - w) for r in rows)
    hdr = b"BM" + struct.pack("<IHHI", rows_at + len(body), 0, 0, rows_at)
    hdr += struct.pack("<IiiHHIIiiII", info, w, -h if top_down else h, 1, 8, 0, 0, 100, 100, colours, colours)
    hdr += bytes(info - 40)
    table = b"".join(bytes([(3 * i) % 256, (5 * i) % 256, (7 * i) % 256, 0]) for i in range(stored))
    return hdr + table + bytes(gap) + body


def pcx_row(row):
    outb, i = bytearray(), 0
    while i < len(row):
        k = 1
        while i + k < len(row) and row[i + k] == row[i]:
            k += 1
        if k >= 2:
            outb += bytes([0xFF, row[i]]) * (k // 63)
            if k % 63:
                outb += bytes([0xC0 + k % 63, row[i]])
        elif row[i] >= 0xC0:
            outb += bytes([0xC1, row[i]])
        else:
            outb.append(row[i])
        i += k
    return bytes(outb)


def pcx(w, h, bpl=None, marker=12, data=None):
    bpl = bpl or w
    hdr = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, w - 1, h - 1, 320, 200) + bytes(48)
    hdr += struct.pack("<BBHHHH", 0x13, 1, bpl, 1, 300, 300) + bytes(54)
    if data is None:
        data = b"".join(pcx_row(r + [0] * (bpl - w)) for r in pixels(w, h))
    pal = bytes((i * 3) % 64 if marker == 10 else i % 256 for i in range(768))
    return hdr + data + bytes([marker]) + pal


out("bmp", "classic", bmp(5, 3))
out("bmp", "short_table", bmp(7, 4, colours=16))
out("bmp", "v5_header", bmp(4, 2, info=124, colours=2, gap=4))
out("bmp", "v4_top_down", bmp(3, 3, info=108, top_down=True))
out("bmp", "info52", bmp(2, 2, info=52, colours=255))

out("pcx", "plain", pcx(5, 3))
out("pcx", "runs", pcx(70, 2, data=None))
out("pcx", "six_bit", pcx(4, 2, marker=10))
out("pcx", "odd_width", pcx(3, 2, bpl=4))
out("pcx", "bad_run", pcx(4, 2, data=bytes([1, 2, 0xC3, 7, 8, 0xC3, 9])))

pal = bytes(i % 64 for i in range(768))
plt_full = bytes([0, 255]) + bytes(i % 256 for i in range(768))
plt_range = bytes([16, 31]) + bytes(range(48))
# The first byte picks the loader (low two bits) and the name form (next two bits).
out("palette", "pal_packer", bytes([0b0100]) + pal)
out("palette", "plt_full_packer", bytes([0b0000]) + plt_full)
out("palette", "plt_range_dumper", bytes([0b0001]) + plt_range)
out("palette", "plt_bare_dumper", bytes([0b1001]) + plt_full)
out("palette", "pal_sprite_packer", bytes([0b1110]) + pal)
out("palette", "plt_sprite_dumper", bytes([0b0011]) + plt_range)
