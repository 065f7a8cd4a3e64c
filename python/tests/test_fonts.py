"""FNT and FONT fonts: the glyphs the module builds from arrays are laid out in the file as the
formats lay them (a FNT's columns bottom pixel first, a FONT's rows of bits), the fonts gfxpack
packs into GOBs and LFDs and gfxdump splits out come back byte for byte, and damaged fonts give
the library's errors."""

import struct

import numpy as np
import pytest

import gfxkit
from conftest import Programs, pattern


def fnt_layout(first: int, glyphs: list[np.ndarray], height: int, spacing: int, blank: int, extra: int,
               unused: bytes) -> bytes:
    """A FNT as its layout says: the header, then per glyph its width and its columns, leftmost
    first, each bottom pixel first."""
    header = b"FNT\x15" + bytes([height, spacing, blank, extra, first, first + len(glyphs) - 1]) + unused
    body = b"".join(bytes([g.shape[1]]) + g[::-1].T.tobytes() for g in glyphs)
    return header + body


def font_layout(first: int, width: int, height: int, advances: list[int], glyphs: list[np.ndarray],
                baseline: int = 0) -> bytes:
    """A FONT as its layout says: six 16-bit values, the advances, then the glyphs' rows of bits,
    rows from the top, bit 7 the leftmost pixel, each row whole bytes."""
    rows = b"".join(np.packbits(g != 0, axis=1).tobytes() for g in glyphs)
    return struct.pack("<6H", first, len(glyphs), width, height, baseline, 0) + bytes(advances) + rows


DIGITS = [pattern(7, w, i) if w else np.zeros((7, 0), np.uint8) for i, w in enumerate([4, 3, 5, 0, 4])]
UNUSED = bytes(range(3, 25))
BITS = [(pattern(10, 12, i) % 3 == 0).astype(np.uint8) for i in range(4)]


def test_a_fnt_built_from_arrays_is_laid_out_as_the_format_says() -> None:
    fnt = gfxkit.FNT(DIGITS, first=ord("0"), spacing=1, blank_advance=3, line_extra=2, unused=UNUSED)
    data = fnt.to_bytes()
    assert data == fnt_layout(ord("0"), DIGITS, 7, 1, 3, 2, UNUSED)
    assert gfxkit.file_type(data) == "FNT"
    back = gfxkit.open(data)
    assert isinstance(back, gfxkit.FNT)
    assert (back.first, back.last, back.height, back.spacing, back.blank_advance, back.line_extra, back.version) == (
        48, 52, 7, 1, 3, 2, 0x15)
    assert back.unused == UNUSED and back.trailing == b""
    for mine, read in zip(DIGITS, back.glyphs):
        np.testing.assert_array_equal(read, mine)
    # Views over the decoded glyphs, rows from the top, as for every picture.
    assert not back.glyphs[0].flags.owndata and back.glyphs[0].strides == (-4, 1)
    assert back.glyph("3").shape == (7, 0) and back.glyph(ord("4")) is back.glyphs[4]
    with pytest.raises(KeyError):
        back.glyph("5")
    # A glyph edited in its array is written so.
    back.glyphs[2][0, 0] = 200
    assert gfxkit.FNT.from_bytes(back.to_bytes()).glyphs[2][0, 0] == 200


def test_a_font_built_from_arrays_is_laid_out_as_the_format_says() -> None:
    glyphs = [gfxkit.FontGlyph(5 + i, b * (i + 1)) for i, b in enumerate(BITS)]  # any value but 0 is set
    font = gfxkit.FONT(glyphs, first=65, baseline=8)
    data = font.to_bytes()
    assert data == font_layout(65, 12, 10, [5, 6, 7, 8], BITS, baseline=8)
    back = gfxkit.open(data)  # no magic: the header, advances and glyphs fill the bytes
    assert isinstance(back, gfxkit.FONT)
    assert (back.first, back.width, back.height, back.baseline, back.colour_flag) == (65, 12, 10, 8, 0)
    assert [g.advance for g in back.glyphs] == [5, 6, 7, 8]
    for mine, read in zip(BITS, back.glyphs):
        np.testing.assert_array_equal(read.pixels, mine)
    assert back.glyph("B").advance == 6
    assert back.to_bytes() == data


def test_a_glyph_from_a_picture_is_clear_where_colour_0_black_or_see_through() -> None:
    indices = pattern(6, 9, 2)
    np.testing.assert_array_equal(gfxkit.FontGlyph.from_picture(indices, 4).pixels, indices != 0)
    rgba = np.zeros((2, 3, 4), np.uint8)
    rgba[0, 0] = (255, 255, 255, 255)  # set
    rgba[0, 1] = (0, 0, 0, 255)        # black: clear
    rgba[0, 2] = (9, 0, 0, 127)        # less than half opaque: clear
    rgba[1, :] = (0, 1, 0, 128)        # a colour, half opaque: set
    np.testing.assert_array_equal(gfxkit.FontGlyph.from_picture(rgba, 0).pixels, [[1, 0, 0], [1, 1, 1]])


@pytest.fixture
def packed(programs: Programs) -> Programs:
    """A GOB with a FNT and an LFD with a FONT, packed by gfxpack from the files the module made."""
    p = programs
    p.write("digits.fnt", gfxkit.FNT(DIGITS, first=48, spacing=1, unused=UNUSED).to_bytes())
    p.write("menu.fon", gfxkit.FONT([gfxkit.FontGlyph(6, b) for b in BITS], first=32).to_bytes())
    p.write("notes.txt", b"fonts\r\n")
    p.makefile("make.txt", "GOB fonts.gob 2\ndigits.fnt\nnotes.txt\n\nLFD menu.lfd 2\nmenu.fon\nnotes.txt\n\n")
    p.ok("gfxpack", "make.txt")
    return p


def test_fonts_gfxpack_packs_come_back_byte_for_byte(packed: Programs) -> None:
    p = packed
    gob = gfxkit.open(p.path("fonts.gob"))
    assert isinstance(gob["DIGITS.FNT"], gfxkit.FNT)
    assert gob["digits.fnt"].to_bytes() == p.read("digits.fnt")
    lfd = gfxkit.open(p.path("menu.lfd"))
    assert list(lfd) == ["menu.FONT", "notes.TEXT"]
    font = lfd.find("FONT", "menu")
    assert isinstance(font, gfxkit.FONT) and font.to_bytes() == p.read("menu.fon")
    assert gob.to_bytes() == p.read("fonts.gob") and lfd.to_bytes() == p.read("menu.lfd")
    # gfxdump splits the FONT out as a .fon, which is a FONT by its name.
    (p.folder / "split").mkdir()
    p.ok("gfxdump", "menu.lfd", "split")
    assert gfxkit.file_type(p.path("split/menu.fon")) == "FONT"
    assert gfxkit.open(p.path("split/menu.fon")).to_bytes() == p.read("menu.fon")


def fnt_bytes() -> bytes:
    return gfxkit.FNT(DIGITS, first=48).to_bytes()


def font_bytes() -> bytes:
    return gfxkit.FONT([gfxkit.FontGlyph(6, b) for b in BITS]).to_bytes()


# (case, bytes, kind, error class, the library's message, glyphs read before the fault or None)
BAD = [
    ("no magic", b"FNX" + fnt_bytes()[3:], "FNT", gfxkit.UnsupportedFormError, "Not a FNT file", None),
    ("FNT header cut", fnt_bytes()[:20], "FNT", gfxkit.DamagedFileError, "Read fault", None),
    ("last below first", fnt_bytes()[:9] + b"\x2f" + fnt_bytes()[10:], "FNT", gfxkit.DamagedFileError,
     "Last character below the first", None),
    ("FNT glyph cut", fnt_bytes()[:-3], "FNT", gfxkit.DamagedFileError, "Font shorter than its glyphs", 4),
    ("FONT header cut", font_bytes()[:11], "FONT", gfxkit.DamagedFileError, "Read fault", None),
    ("FONT advances cut", font_bytes()[:14], "FONT", gfxkit.DamagedFileError, "Font shorter than its glyphs", 0),
    ("FONT glyph cut", font_bytes()[:-1], "FONT", gfxkit.DamagedFileError, "Font shorter than its glyphs", 3),
]


@pytest.mark.parametrize("case,data,kind,error,message,before", BAD, ids=[c[0] for c in BAD])
def test_damaged_fonts_give_the_librarys_errors(case, data, kind, error, message, before) -> None:
    with pytest.raises(error) as raised:
        gfxkit.open(data, kind=kind)
    assert str(raised.value) == message
    if before is not None:
        assert len(raised.value.partial.glyphs) == before


def test_the_limits_bound_a_fonts_glyphs_together() -> None:
    with pytest.raises(gfxkit.LimitError, match="^Low memory"):
        gfxkit.FONT.from_bytes(font_bytes(), max_bytes=3 * 120 + 119)
    assert len(gfxkit.FONT.from_bytes(font_bytes(), max_bytes=4 * 120).glyphs) == 4
    with pytest.raises(gfxkit.LimitError, match="^Picture of 35 pixels, more than 30$"):
        gfxkit.open(fnt_bytes(), max_pixels=30)


# (case, font, the encoder's text)
UNWRITABLE = [
    ("FNT glyph count", gfxkit.FNT(DIGITS, first=48, last=60), "Not one glyph for each character from the first to "
                                                               "the last"),
    ("FNT glyph height", gfxkit.FNT([pattern(7, 3), pattern(6, 3)]), "A glyph of another height than the font's"),
    ("FNT glyph width", gfxkit.FNT([np.zeros((2, 256), np.uint8)]), "A glyph wider than 255 pixels"),
    ("FONT glyph size", gfxkit.FONT([gfxkit.FontGlyph(1, BITS[0]), gfxkit.FontGlyph(1, BITS[0][:, :8])]),
     "A glyph of another size than the font's"),
]


@pytest.mark.parametrize("case,font,message", UNWRITABLE, ids=[c[0] for c in UNWRITABLE])
def test_fonts_the_formats_cannot_hold_are_refused_with_the_librarys_text(tmp_path, case, font, message) -> None:
    with pytest.raises(gfxkit.WriteError) as raised:
        font.save(tmp_path / "out")
    assert str(raised.value) == message
    assert list(tmp_path.iterdir()) == []
