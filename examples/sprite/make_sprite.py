#!/usr/bin/env python3
"""Makes the cells of the demo sprite with the Python standard library alone: a small probe
droid seen from the front, the side and the back, two walking frames each, and a wreck. Each
cell is an 8-bit BMP whose colour 0 is transparent. Run it from anywhere; it writes next to
itself."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 24, 32


def palette():
    """0 black (transparent), 1 to 31 greys, 32 to 255 eight ramps of 28 shades."""
    pal = [(0, 0, 0)] + [(i * 8, i * 8, i * 8) for i in range(1, 32)]
    hues = [(255, 60, 40), (255, 170, 40), (240, 240, 60), (60, 220, 80),
            (60, 200, 230), (70, 100, 255), (190, 80, 255), (200, 200, 200)]
    for r, g, b in hues:
        for k in range(28):
            f = 0.25 + 0.75 * k / 27
            pal.append((int(r * f), int(g * f), int(b * f)))
    return pal


def write_bmp(name, pixel):
    stride = (W + 3) & ~3
    rows = bytearray()
    for y in reversed(range(H)):
        rows += bytes(pixel(x, y) for x in range(W)) + bytes(stride - W)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette())
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + table + rows)


def shade(ramp, k):
    return 32 + ramp * 28 + max(0, min(27, int(k)))


def droid(view, step):
    """view 0 front, 1 side, 2 back; step 0 or 1 moves the legs."""
    cx, cy, r = 12, 12, 9

    def pixel(x, y):
        dx, dy = x - cx, y - cy
        if dx * dx + dy * dy <= r * r:                      # the body, lit from the top left
            light = 27 - (math.hypot(dx + 4, dy + 4) * 1.6)
            if view == 0 and abs(dx) <= 2 and -2 <= dy <= 1:
                return shade(0, 27)                         # the red eye in front
            if view == 1 and 4 <= dx <= 7 and -2 <= dy <= 1:
                return shade(0, 20)                         # the eye on its side
            if view == 2 and abs(dx) <= 4 and dy == 3:
                return shade(2, 24)                         # a vent on the back
            return shade(7, light)
        leg = 22 <= y <= 30
        spread = 3 + (step if view != 1 else 0)
        if leg and x in (cx - spread, cx + spread - 1):
            return 10 + (y - 22) * 2
        if leg and view == 1 and x == cx + (2 if step else -2):
            return 12
        return 0

    return pixel


def wreck(x, y):
    if y >= 24 and abs(x - 12) <= 10 - (y - 24):
        return shade(7, 8 + (x * 5 + y * 3) % 9)
    if y >= 20 and (x * 7 + y * 11) % 13 == 0:
        return shade(1, 27)                                 # sparks
    return 0


names = ["front", "side", "back"]
for view in range(3):
    for step in range(2):
        write_bmp("%s%d.bmp" % (names[view], step), droid(view, step))
write_bmp("wreck.bmp", wreck)
