#!/usr/bin/env python3
"""Makes the sample art of the demo with the Python standard library alone: a test pattern, the
frames of a spinner, the two states of a lever, the glyphs of ten digits (8-bit BMP files) and a
game palette (PAL, 6-bit values). Run it from anywhere; it writes into examples/art/."""
import colorsys
import math
import os
import struct

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "art")


def palette():
    """0 black, 1 to 31 a grey ramp, 32 to 255 a rainbow in seven brightness bands."""
    pal = [(0, 0, 0)]
    pal += [(i * 8 + 7, i * 8 + 7, i * 8 + 7) for i in range(1, 32)]
    for i in range(224):
        hue = (i % 32) / 32.0
        value = 1.0 - (i // 32) * 0.12
        r, g, b = colorsys.hsv_to_rgb(hue, 0.85, value)
        pal.append((int(r * 255), int(g * 255), int(b * 255)))
    return pal


def write_bmp(name, width, height, pixel, pal):
    """pixel(x, y) with y counted from the top; rows are stored bottom row first."""
    stride = (width + 3) & ~3
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytes(pixel(x, y) for x in range(width))
        rows += row + bytes(stride - width)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(os.path.join(ART, name), "wb") as f:
        f.write(header + info + table + rows)


def test_pattern(x, y):
    if x in (0, 63) or y in (0, 63):
        return 31                      # light frame
    if x == y or x == 63 - y:
        return 0                       # black diagonals
    if y < 40:
        return 32 + (x // 8) * 4       # eight colour bars
    return 1 + (x * 30) // 63          # grey ramp


def spinner(frame):
    angle = frame * math.pi / 4

    def pixel(x, y):
        dx, dy = x - 15.5, y - 15.5
        if dx * dx + dy * dy > 15 * 15:
            return 0                   # transparent corners
        # distance from the bar through the centre at this angle
        d = abs(dx * math.sin(angle) - dy * math.cos(angle))
        return 32 + 8 * frame if d < 3 else 100
    return pixel


def lever(on):
    def pixel(x, y):
        if 12 <= x < 20 and 4 <= y < 28:
            return 20                  # the slot
        knob_y = 6 if on else 22
        if abs(x - 16) < 6 and abs(y - knob_y) < 4:
            return 64 if on else 40
        return 0
    return pixel


# The digits 0 to 9, five columns by seven rows each, a row a string.
DIGITS = [
    [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
]


def digit(rows):
    """An 8 x 10 glyph: the digit one pixel in from the top left in an orange that darkens by
    thirds from the top down, colour 0 around it."""
    def pixel(x, y):
        if 1 <= x <= 5 and 1 <= y <= 7 and rows[y - 1][x - 1] == "#":
            return 32 + 4 + 32 * ((y - 1) // 3)
        return 0
    return pixel


def main():
    os.makedirs(ART, exist_ok=True)
    pal = palette()
    write_bmp("testpat.bmp", 64, 64, test_pattern, pal)
    for frame in range(4):
        write_bmp("spin%d.bmp" % frame, 32, 32, spinner(frame), pal)
    write_bmp("leveroff.bmp", 32, 32, lever(False), pal)
    write_bmp("leveron.bmp", 32, 32, lever(True), pal)
    for n, rows in enumerate(DIGITS):
        write_bmp("digit%d.bmp" % n, 8, 10, digit(rows), pal)
    # The game palette: the same colours a little darker, as 6-bit values.
    game = bytes(min(63, (c * 7) // 32) for entry in pal for c in entry)
    with open(os.path.join(ART, "game.pal"), "wb") as f:
        f.write(game)


if __name__ == "__main__":
    main()
