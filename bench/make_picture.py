#!/usr/bin/env python3
"""Writes a 256-colour 8-bit BMP of the given size for the benchmark; the same bytes on every run.

Usage: make_picture.py WIDTH HEIGHT OUT.bmp [KIND]

KIND is one of:
  bench   (the default) realistic runs: flat bands, gradients, noise, rows reused with shifts
  plasma  ImageMagick's plasma fractal (seed 1) reduced to 256 colours: runs of one or two pixels,
          the hardest case for run-length coders; needs ImageMagick's `convert`
  noise   uniformly random bytes (fixed seed): no runs at all
  flat    one flat colour, index 42 (not 0, which is the DELT background: a picture of colour 0
          would make an empty DELT)

Every kind is written in the same layout: 1078 bytes of headers with a 256-entry colour table,
then the rows bottom row first, each padded to a multiple of 4 bytes. Standard library only."""
import os
import random
import struct
import subprocess
import sys
import tempfile

FLAT_COLOUR = 42


def grey_ramp_palette():
    palette = bytearray()
    for i in range(256):
        palette += bytes(((i * 5) & 255, (i * 3) & 255, i, 0))
    return bytes(palette)


def bench_rows(w, h):
    """Rows top row first, each w bytes."""
    rng = random.Random(1995)
    # Build a few distinct row patterns and reuse them with shifts, as art has repeated texture.
    patterns = []
    for _ in range(64):
        row = bytearray()
        while len(row) < w:
            kind = rng.random()
            n = rng.randint(1, 96)
            if kind < 0.45:
                row += bytes([rng.randrange(256)]) * n  # flat run
            elif kind < 0.75:
                start = rng.randrange(256)
                row += bytes((start + k) & 255 for k in range(n))  # gradient
            else:
                row += bytes(rng.randrange(256) for _ in range(n))  # noise
        patterns.append(bytes(row[:w]))
    # The original maker wrote these rows bottom row first; keep its bytes: reverse to top first.
    rows = []
    for y in range(h):
        p = patterns[(y // 7) % len(patterns)]
        s = (y * 3) % w if w else 0
        rows.append(p[s:w] + p[:s])
    rows.reverse()
    return rows


def noise_rows(w, h):
    data = random.Random(1995).randbytes(w * h)
    return [data[y * w : (y + 1) * w] for y in range(h)]


def flat_rows(w, h):
    row = bytes([FLAT_COLOUR]) * w
    return [row] * h


def plasma(w, h):
    """ImageMagick's plasma, read back from its BMP: (palette, rows top row first)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "plasma.bmp")
        subprocess.run(
            ["convert", "-size", f"{w}x{h}", "-seed", "1", "plasma:fractal", "-colors", "256",
             "-compress", "none", f"BMP3:{path}"],
            check=True)
        data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    bw, bh, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    used, = struct.unpack_from("<I", data, 46)
    if bw != w or abs(bh) != h or planes != 1 or compression != 0 or bits not in (1, 4, 8):
        sys.exit(f"convert wrote an unexpected BMP ({bw} x {bh}, {bits} bits, compression {compression})")
    entries = used or (1 << bits)
    palette = data[54 : 54 + 4 * entries] + bytes(4 * (256 - entries))
    stride = (w * bits + 31) // 32 * 4
    rows = []
    for y in range(h):
        raw = data[offset + y * stride : offset + (y + 1) * stride]
        if bits == 8:
            rows.append(raw[:w])
        else:  # few colours in a small picture: ImageMagick packs the indices
            per_byte = 8 // bits
            mask = (1 << bits) - 1
            rows.append(bytes((raw[x // per_byte] >> (8 - bits * (x % per_byte + 1))) & mask
                              for x in range(w)))
    if bh > 0:
        rows.reverse()  # bottom-up file: make it top row first
    return palette, rows


def main():
    w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    kind = sys.argv[4] if len(sys.argv) > 4 else "bench"
    palette = grey_ramp_palette()
    if kind == "bench":
        rows = bench_rows(w, h)
    elif kind == "noise":
        rows = noise_rows(w, h)
    elif kind == "flat":
        rows = flat_rows(w, h)
    elif kind == "plasma":
        palette, rows = plasma(w, h)
    else:
        sys.exit(f"unknown kind {kind}: bench, plasma, noise or flat")
    stride = (w + 3) & ~3
    pad = bytes(stride - w)
    data = b"".join(row + pad for row in reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 1078 + len(data), 0, 0, 1078)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, 0, 2835, 2835, 256, 256)
    with open(out, "wb") as f:
        f.write(header + info + palette + data)


if __name__ == "__main__":
    main()
