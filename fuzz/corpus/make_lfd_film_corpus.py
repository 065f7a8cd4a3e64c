#!/usr/bin/env python3
"""Writes the small seed corpora of the LFD and FILM fuzz targets (run from the repository)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


def entry(kind, name, size):
    return kind.ljust(4, b"\0")[:4] + name.ljust(8, b"\0")[:8] + struct.pack("<I", size)


def lfd(members, listed=None):
    listed = len(members) if listed is None else listed
    out = entry(b"RMAP", b"resource", 16 * listed)
    out += b"".join(entry(k, n, len(d)) for k, n, d in members[:listed])
    out += b"".join(entry(k, n, len(d)) + d for k, n, d in members)
    return out


put("lfd", "empty.lfd", entry(b"RMAP", b"resource", 0))
put("lfd", "brief.lfd", lfd([(b"DELT", b"brief01", bytes(range(40))), (b"PLTT", b"brf-jan", b"\x00\x01\x02"),
                             (b"CUST", b"credits", b"hello")]))
put("lfd", "odd.lfd", lfd([(b"AB", b"..\\x", b"1"), (b"FONT", b"eightchr", b""), (b"TEXT", b"a/b:c", b"22")], 1))


def record(op, *params):
    return struct.pack("<HH", 4 + 2 * len(params), op) + struct.pack("<%dh" % len(params), *params)


def block(kind, name, code, records):
    body = b"".join(records)
    return kind.ljust(4, b"\0") + name.ljust(8, b"\0") + struct.pack("<IHHH", 22 + len(body), code, len(records),
                                                                     len(body)) + body


def film(length, blocks, end=b""):
    return struct.pack("<Hhh", 4, length, len(blocks)) + b"".join(blocks) + b"END\0" + end.ljust(8, b"\0") + \
        struct.pack("<IH", 18, 1)


# A record of an odd size (a SETRGB of five byte parameters), which the game steps over by its size.
put("film_reader", "odd.flm", film(20, [block(b"VIEW", b"intro", 2, [record(3, 0),
                                                                    struct.pack("<HH", 9, 21) + bytes([1, 2, 3, 4, 5]),
                                                                    record(2)])]))
put("film_reader", "demo.flm", film(25, [block(b"DELT", b"title", 3, [record(3, 0), record(6, 3), record(2)])]))
put("film_reader", "all.flm", film(123, [
    block(b"VIEW", b"stage", 2, [record(4, 1, -2, 3, -4), record(8, -1, 5), record(13, 1), record(18, 2333, 4),
                                 record(25, 1, 50, 10, 20, 255), record(25, 0, 5, 6, 7), record(12, *range(14)),
                                 record(3), record(2)]),
    block(b"PLTT", b"p", 4, [record(2)])], b"UNTITLED"))

put("film_compiler", "demo.txt", b"2.5\r\n>DELT title\r\n*TIME* START\r\nLAYER 3\r\nEND\r\n>END\r\n")
put("film_compiler", "all.txt",
    b"100%\r\n>VIEW main\r\nMOVE -1 -2 -3 -4\r\nSPEED 1 2 3 4 5 6 7\r\nTIME FINAL\r\n"
    b"\"12\" 1 2 3 4 5 6 7 8 9 10 11 12\r\nCUT FADETOBLACK NEW\r\nSOUND ON 50% 10 20\r\nLAYER RANDOMX\r\n"
    b"ANIMATE BACKWARDS RANDOMSPEED\r\n\"2\"\r\n>PLTT p\r\nEND\r\n>END x\r\n\r\nFILM b\r\n1\r\n>VIEW v\r\nEND\r\n\r\n")
put("film_compiler", "errors.txt",
    b"1.5\r\n>DELT ninechars\r\n\r\nFILM c\r\n2\r\nLAYER 1\r\n\r\nFILM d\r\n3\r\n>DELT a\r\n\"x\" 1\r\n\r\n"
    b"FILM e\r\n.5\r\n\r\nFILM f\r\n1\r\n>ANIM a\r\nMOVE 1 2 3 4 5\r\n")
