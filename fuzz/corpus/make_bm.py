# Writes the seed BMs of the fuzz_bm corpus: cd fuzz/corpus/bm && python3 ../make_bm.py
import struct

def single(w, h, transparency=0x36, compression=0):
    head = b"BM \x1e" + struct.pack("<HHHHBBhI", w, h, w, h, transparency, max(h.bit_length() - 1, 0), compression, w * h)
    return head + bytes(12) + bytes((x * 7 + k) & 0xFF for x in range(w) for k in range(h))

def sub(w, h, transparency=0x36):
    return (struct.pack("<HHHHIB", w, h, w, h, w * h, max(h.bit_length() - 1, 0)) + bytes(3) + b"t1D" +
            bytes(5) + bytes([transparency]) + bytes(3) + bytes((x + 3 * k) & 0xFF for x in range(w) for k in range(h)))

def multiple(subs, rate):
    table, body, offsets = 4 * len(subs), b"", []
    for s in subs:
        offsets.append(table + len(body))
        body += s
    length = 34 + table + len(body)
    head = b"BM \x1e" + struct.pack("<HHHHBBhI", 1, (length - 32) & 0xFFFF, 0xFFFE, len(subs), 0x36, 0, 0, 0) + bytes(12)
    return head + bytes([rate, 2]) + b"".join(struct.pack("<I", o) for o in offsets) + body

def coded(w, h, compression, data, table, transparency=0x08):
    """A coded single BM: the columns from offset 32, their table after them."""
    head = b"BM \x1e" + struct.pack("<HHHHBBBBI", w, h, w, h, transparency, max(h.bit_length() - 1, 0), compression,
                                     0, len(data))
    return head + bytes(12) + data + b"".join(struct.pack("<I", o) for o in table)

seeds = {
    "single_4x4": single(4, 4),
    "single_transparent_9x3": single(9, 3, 0x3E),
    "single_compressed": single(2, 2, 0x36, 1),
    "animated_3": multiple([sub(3, 2), sub(2, 5, 0x3E), sub(4, 1)], 5),
    "switch_2": multiple([sub(2, 2), sub(2, 2)], 0),
    "multiple_empty": multiple([], 5),
    "single_rle_shared": coded(3, 4, 1, b"\x84\x01\x01\x05\x82\x00\x01\x07", [0, 2, 0]),
    "single_zero_runs": coded(3, 4, 2, b"\x02\x01\x01\x02\x01\x01\x01\x05\x82\x01\x07\x04\x01\x01\x01\x01",
                              [11, 6, 0]),
    "single_one_wide": single(1, 5, 0x3E),
}
for name, data in seeds.items():
    open(name + ".bm", "wb").write(data)
