#!/usr/bin/env python3
"""Writes the small seed corpora of fuzz_fnt, fuzz_font and fuzz_cmp (run from anywhere)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(kind, name, data):
    os.makedirs(os.path.join(here, kind), exist_ok=True)
    with open(os.path.join(here, kind, name), "wb") as f:
        f.write(bytes(data))


def fnt(height, first, widths, tail=b""):
    head = b"FNT\x15" + bytes([height, 1, 4, 2, first, first + len(widths) - 1]) + bytes(range(22))
    body = b"".join(bytes([w]) + bytes((x * 3 + y) % 256 for x in range(w) for y in range(height)) for w in widths)
    return head + body + tail


put("fnt", "digits.fnt", fnt(5, ord("0"), [3, 3, 4, 3, 0, 3, 3, 3, 5, 3]))
put("fnt", "tail.fnt", fnt(2, 65, [1, 2], b"xyz"))
put("fnt", "no_glyphs.fnt", b"FNT\x15" + bytes([8, 1, 4, 2, 66, 65]) + bytes(22))
put("fnt", "cut.fnt", fnt(4, 32, [6, 6])[:-3])


def font(first, width, height, advances, tail=b""):
    row = (width + 7) // 8
    head = struct.pack("<6H", first, len(advances), width, height, height - 1, 0)
    glyphs = b"".join(bytes((g * 29 + k * 5) % 256 for k in range(row * height)) for g in range(len(advances)))
    return head + bytes(advances) + glyphs + tail


put("font", "menu.font", font(32, 16, 10, [5, 7, 9, 3, 11, 6]))
put("font", "narrow.font", font(65, 12, 3, [11, 4]))
put("font", "tail.font", font(0, 8, 2, [1], b"\xee"))
put("font", "cut.font", font(97, 8, 22, [7, 7, 7])[:-5])


def cmp(tail=b""):
    tables = bytes((c * 31 + level * 7) % 256 for level in range(32) for c in range(256))
    ramp = bytes(i // 4 for i in range(128))
    return tables + ramp + tail


put("cmp", "level.cmp", cmp())
put("cmp", "tail.cmp", cmp(b"\x01\x02"))
put("cmp", "tables_only.cmp", cmp()[:8192])
