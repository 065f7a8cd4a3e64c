#!/usr/bin/env python3
"""Writes the small seed corpus of the GOB fuzz target (run from anywhere)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(name, data):
    os.makedirs(os.path.join(here, "gob"), exist_ok=True)
    with open(os.path.join(here, "gob", name), "wb") as f:
        f.write(data)


def entry(offset, size, name):
    return struct.pack("<II", offset, size) + name.ljust(13, b"\0")[:13]


def game_gob(members):
    """The game's layout: header, members in directory order, the directory last."""
    body = b""
    entries = b""
    for name, data in members:
        entries += entry(8 + len(body), len(data), name)
        body += data
    return b"GOB\x0a" + struct.pack("<I", 8 + len(body)) + body + struct.pack("<I", len(members)) + entries


put("empty.gob", game_gob([]))
put("level.gob", game_gob([(b"WALL.BM", bytes(range(48))), (b"SECBASE.PAL", bytes(96)), (b"EMPTY", b"")]))
# Directory first, equal and unsafe names, a gap and junk after the members.
members = [(b"wall.bm", b"abc"), (b"WALL.BM", b"de"), (b"..\\X.WAX", b"f"), (b"ABCDEFGHIJKL", b"gh")]
directory = b"".join(entry(12 + 21 * len(members) + 2 + 4 * i, 3, n) for i, (n, d) in enumerate(members))
put("other.gob", b"GOB\x0a" + struct.pack("<II", 8, len(members)) + directory + b"\xee\xee" +
    b"".join(d.ljust(4, b"\0") for n, d in members) + b"junk")
# A count beyond the file.
put("damaged.gob", b"GOB\x0a" + struct.pack("<II", 8, 1000) + entry(0, 4, b"A.BM"))
