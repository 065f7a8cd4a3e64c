#!/usr/bin/env python3
"""Writes a 256-colour BMP of the given size with realistic runs: flat bands, gradients, noise.

Usage: make_picture.py WIDTH HEIGHT OUT.bmp  (standard library only; deterministic)."""
import random
import struct
import sys


def main():
    w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(1995)
    stride = (w + 3) & ~3
    palette = bytearray()
    for i in range(256):
        palette += bytes(((i * 5) & 255, (i * 3) & 255, i, 0))
    rows = []
    # Build a few distinct row patterns and reuse them with shifts, as art has repeated texture.
    patterns = []
    for _ in range(64):
        row = bytearray()
        while len(row) < w:
            kind = rng.random()
            n = rng.randint(1, 96)
            if kind < 0.45:
                row += bytes([rng.randrange(256)]) * n          # flat run
            elif kind < 0.75:
                start = rng.randrange(256)
                row += bytes((start + k) & 255 for k in range(n))  # gradient
            else:
                row += bytes(rng.randrange(256) for _ in range(n))  # noise
        patterns.append(bytes(row[:w]) + bytes(stride - w))
    for y in range(h):
        p = patterns[(y // 7) % len(patterns)]
        s = (y * 3) % w if w else 0
        rows.append(p[s:w] + p[:s] + bytes(stride - w))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 1078 + len(data), 0, 0, 1078)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, 0, 2835, 2835, 256, 256)
    with open(out, "wb") as f:
        f.write(header + info + palette + data)


if __name__ == "__main__":
    main()
