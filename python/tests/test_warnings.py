"""The game's limits: each kind's warnings() gives the library's texts for what the game would
misread, and the file is written all the same; a BM's second size and a GOB's byte after "GOB",
which the game's files may store otherwise than gfxpack writes them, come back as stored."""

import numpy as np
import pytest

import gfxkit
from conftest import Programs, bmp_bytes, level_palette, pattern


def sprite(x: int) -> gfxkit.WAX:
    wax = gfxkit.WAX.from_cells([gfxkit.Cell(pattern(6, 4, 1)), gfxkit.Cell(pattern(5, 5, 2))])
    wax.frames[1].x = x
    return wax


def font(height: int, width: int, first: int, count: int) -> gfxkit.FONT:
    return gfxkit.FONT([gfxkit.FontGlyph(3, np.ones((height, width), np.uint8))] * count, first=first)


def cycles(*rates: int) -> list[gfxkit.PaletteCycle]:
    return [gfxkit.PaletteCycle(rate, 32, 39) for rate in rates]


def hud_cmp(ramp_drop: bool) -> gfxkit.Colormap:
    cmp = gfxkit.generate_cmp(level_palette(6))
    cmp.tables[3, 40] = 25
    cmp.tables[7, 50:52] = 31
    cmp.tables[31, 60] = 24  # the game draws the raw colours at light 31
    if ramp_drop:
        cmp.ramp[70] = 0
    return cmp


SHIFT = "{} shift {} outside -32768..32767, placed at {} by the game"

# (case, object, its warnings(...) arguments, the texts)
CASES = [
    ("FME in range", gfxkit.FME(pattern(4, 4), xshift=-32768, yshift=32767), {}, []),
    ("FME shifts", gfxkit.FME(pattern(4, 4), xshift=-70000, yshift=40000), {},
     [SHIFT.format("X", -70000, -4464), SHIFT.format("Y", 40000, -25536)]),
    ("WAX frame shift", sprite(50000), {}, ["Frame 1: " + SHIFT.format("X", 50000, -15536)]),
    ("WAX in range", sprite(-5), {}, []),
    ("FNT last below first", gfxkit.FNT(first=66, last=65), {}, ["Last character 65 below the first, 66"]),
    ("FNT", gfxkit.FNT([pattern(3, 3)], first=65), {}, []),
    ("FONT", font(22, 16, 0, 256), {}, []),
    ("FONT past the game", font(23, 12, 250, 10), {},
     ["Glyphs 23 pixels high, more than the game's 22", "Glyph width 12 not a multiple of 8, misread by the game",
      "Characters 250 to 259 go past 255, the end of the game's table"]),
    ("PLT", gfxkit.PLT(cycles=cycles(1, 2, 3, 4)), {}, []),
    ("PLT rate 0 and a fifth cycle", gfxkit.PLT(first=16, cycles=cycles(5, 0, 5, 5, 5)), {},
     ["Colour cycle 2 of rate 0, which crashes the game", "5 colour cycles, the game uses the first 4"]),
    ("PLT of a menu", gfxkit.PLT(first=16), {"menu": True}, ["Palette from colour 16, shown from colour 0 in a menu"]),
    ("CMP HUD colours", hud_cmp(False), {}, ["Light 3 shows colour 40 as 25, a colour the HUD rewrites (and 2 more)"]),
    ("CMP ramp", hud_cmp(True), {}, ["Light 3 shows colour 40 as 25, a colour the HUD rewrites (and 2 more)",
                                     "Light ramp goes down at entry 70, from 17 to 0"]),
]


@pytest.mark.parametrize("case,value,arguments,texts", CASES, ids=[c[0] for c in CASES])
def test_each_kind_warns_of_the_games_limits_with_the_librarys_texts(case, value, arguments, texts) -> None:
    assert value.warnings(**arguments) == texts
    # A warning refuses nothing: the file is written, and reads back with the same warnings
    # (a FNT whose last character is below its first is its header alone, which is refused).
    data = value.to_bytes()
    if case != "FNT last below first":
        assert gfxkit.open(data, kind=value.kind).warnings(**arguments) == texts
    else:
        assert len(data) == 32
        with pytest.raises(gfxkit.DamagedFileError, match="^Last character below the first$"):
            gfxkit.open(data)


def test_shift_warnings_of_any_shifts() -> None:
    assert gfxkit.shift_warnings(0, -40000) == [SHIFT.format("Y", -40000, 25536)]
    assert gfxkit.shift_warnings(32767, -32768) == []


def test_a_bms_second_size_comes_back_as_stored(programs: Programs) -> None:
    p = programs
    p.write("tiny.bmp", bmp_bytes(pattern(2, 2, 3), level_palette(0)))
    p.ok("gfxpack", "tiny.bmp", "tiny.bm")
    packed = p.read("tiny.bm")
    assert gfxkit.open(packed).second_size is None
    # The game's 2 x 2 BMs store 0 where gfxpack writes the picture's size again.
    stored = packed[:8] + bytes(4) + packed[12:]
    bm = gfxkit.open(stored)
    assert bm.second_size == (0, 0) and bm.to_bytes() == stored
    built = gfxkit.BM.from_picture(p.path("tiny.bmp"))
    assert built.to_bytes() == packed
    built.second_size = (0, 0)
    assert built.to_bytes() == stored


@pytest.mark.parametrize("bm,message", [
    (gfxkit.BM.animated([pattern(4, 4)] * 2, 5), "A second size belongs to a single BM"),
    (gfxkit.BM.from_picture(pattern(4, 4)), "A second width of 0xFFFE marks the multiple form"),
])
def test_second_sizes_a_bm_cannot_hold_are_refused(bm, message) -> None:
    bm.second_size = (0xFFFE, 4)
    with pytest.raises(gfxkit.WriteError, match=f"^{message}$"):
        bm.to_bytes()


def test_a_gobs_byte_after_gob_comes_back_and_is_warned_of(programs: Programs) -> None:
    p = programs
    p.write("a.txt", b"one\r\n")
    p.makefile("make.txt", "GOB mod.gob 1\na.txt\n\n")
    p.ok("gfxpack", "make.txt")
    packed = p.read("mod.gob")
    gob = gfxkit.open(packed)
    assert (gob.magic_byte, gob.warnings()) == (0x0A, [])
    odd = packed[:3] + b"\x1a" + packed[4:]
    p.write("odd.gob", odd)
    for opened in (gfxkit.open(odd), gfxkit.open(p.path("odd.gob"))):
        assert opened.magic_byte == 0x1A and opened.raw("A.TXT") == b"one\r\n"
        assert opened.warnings() == ["GOB signature ends in 0x1A, not 0x0A"]
        assert opened.to_bytes() == odd
    assert gfxkit.GOB.build({"A.TXT": b"one\r\n"}).to_bytes() == packed
