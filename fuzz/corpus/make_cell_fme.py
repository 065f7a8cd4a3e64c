#!/usr/bin/env python3
# Writes the seed files of fuzz/corpus/cell and fuzz/corpus/fme: coded and plain cells and FMEs,
# a damaged column table and a cut file. Run from the repository root.
import struct


def cell(w, h, cols, coded):
    if not coded:
        return struct.pack('<IIII8x', w, h, 0, w * h) + b''.join(cols)
    data, table = b'', []
    for c in cols:
        table.append(24 + 4 * w + len(data))
        data += c
    return (struct.pack('<IIII8x', w, h, 1, 24 + 4 * w + len(data))
            + b''.join(struct.pack('<I', t) for t in table) + data)


def fme(xs, ys, c):
    return struct.pack('<iiII16x', xs, ys, 0, 32) + c


coded = cell(3, 2, [b'\x82', b'\x02\x06\x05', b'\x02\x07\x00'], True)
plain = cell(3, 2, [b'\x00\x00', b'\x06\x05', b'\x07\x00'], False)
tall = cell(1, 300, [b'\xff\xff\xae'], True)
mixed = cell(2, 8, [b'\x01\x09\x83\x04\x01\x02\x03\x04', b'\x80\x00\x88'], True)
# Columns that share their bytes, and entries in reverse order, as the game reads them.
shared = (struct.pack('<IIII8x', 3, 2, 2, 40) + struct.pack('<III', 39, 36, 39) + b'\x02\x06\x05\x82')
damaged = bytearray(coded)
damaged[28] = 0x50
seeds = {
    'cell': {'coded': coded, 'plain': plain, 'tall': tall, 'mixed': mixed, 'damaged': bytes(damaged),
             'shared': shared},
    'fme': {'coded': fme(-1, -2, coded), 'plain': fme(-1, -2, plain), 'mixed': fme(5, -70000, mixed),
            'cut': fme(-1, -2, coded)[:-2], 'damaged': fme(0, 0, bytes(damaged)), 'shared': fme(-1, -2, shared)},
}
for folder, files in seeds.items():
    for name, data in files.items():
        with open(f'fuzz/corpus/{folder}/{name}', 'wb') as f:
            f.write(data)
