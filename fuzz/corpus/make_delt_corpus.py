#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_delt into fuzz/corpus/delt/. Each seed is one option byte
(bit 0 ANIM, bit 1 makefile, bit 2 transparent colour 7) followed by a DELT or ANIM file."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delt")


def words(*values):
    return b"".join(struct.pack("<H", v) for v in values)


EMPTY = words(0, 0, 0, 0, 0)
SINGLE = words(10, 20, 10, 20, 2, 10, 20) + b"\x05" + words(0)
# raw 1 2 3; a run of two 9s and a literal 8; 130 coded pixels
CODED = (words(0, 0, 140, 2, 6, 1, 0) + b"\x01\x02\x03" + words(11, 0, 2) + b"\x09\x09\x02\x08"
         + words(261, 2, 1) + b"\xff\x04\x07\x04" + words(0))
# a run past its span's end, then a record without the end word after it
OVERLONG = words(0, 0, 9, 1, 9, 1, 0) + b"\x0b\x07" + words(2, 9, 1) + b"\x04"


def anim(*members):
    return struct.pack("<h", len(members)) + b"".join(struct.pack("<I", len(m)) + m for m in members)


SEEDS = {
    "delt-empty": b"\x00" + EMPTY,
    "delt-single": b"\x02" + SINGLE,
    "delt-coded": b"\x06" + CODED,
    "delt-overlong": b"\x00" + OVERLONG,
    "anim-three": b"\x03" + anim(SINGLE, CODED, EMPTY),
    "anim-noend": b"\x07" + anim(OVERLONG, SINGLE),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
