"""PLTs whole, with their range, count byte and colour cycles, and CMPs whole, with their light
ramp: the PLT gfxdump writes and a cut scene's come back byte for byte, by name and by content,
and through an LFD gfxpack packs; generate_cmp makes the colormap its rule says; damaged ones
give the library's errors."""

import struct

import numpy as np
import pytest

import gfxkit
from conftest import Programs, level_palette, pal_bytes

PAL = level_palette(4)


def plt_layout(first: int, last: int, colours: np.ndarray, cycles=None) -> bytes:
    """A PLT as its layout says: the range, its 8-bit triples, then (unless cycles is None) the
    count byte and per cycle a 16-bit rate, the low and the high index."""
    data = bytes([first, last]) + colours[first:last + 1].tobytes()
    if cycles is not None:
        data += bytes([len(cycles)]) + b"".join(struct.pack("<HBB", *c) for c in cycles)
    return data


CYCLES = [(100, 16, 23), (0x1234, 40, 47)]


def test_the_plt_gfxdump_writes_is_a_plt_by_its_name_and_by_its_content(programs: Programs) -> None:
    programs.write("level.pal", pal_bytes(PAL))
    programs.ok("gfxdump", "level.pal", "level.plt")
    data = programs.read("level.plt")
    assert data == plt_layout(0, 255, PAL, [])  # 771 bytes: no cycles
    for plt in (gfxkit.open(programs.path("level.plt")), gfxkit.open(data)):
        assert isinstance(plt, gfxkit.PLT) and isinstance(plt, gfxkit.Palette)
        assert (plt.form, plt.first, plt.last, plt.has_count, plt.cycles, plt.trailing) == ("PLT", 0, 255, True,
                                                                                            [], b"")
        np.testing.assert_array_equal(plt.colours, PAL)
        assert plt.to_bytes() == data
    assert gfxkit.open(data).to_bytes("PAL") == programs.read("level.pal")


def test_a_cut_scenes_plt_keeps_its_range_and_cycles_through_an_lfd(programs: Programs) -> None:
    data = plt_layout(16, 47, PAL, CYCLES)
    programs.write("cut.plt", data)
    programs.makefile("make.txt", "LFD scene.lfd 1\ncut.plt\n\n")
    programs.ok("gfxpack", "make.txt")
    lfd = gfxkit.open(programs.path("scene.lfd"))
    plt = lfd["cut.PLTT"]
    assert isinstance(plt, gfxkit.PLT)
    assert (plt.first, plt.last) == (16, 47)
    assert plt.cycles == [gfxkit.PaletteCycle(*c) for c in CYCLES]
    np.testing.assert_array_equal(plt.colours[16:48], PAL[16:48])
    assert not plt.colours[:16].any() and not plt.colours[48:].any()
    assert plt.to_bytes() == data and gfxkit.open(data).to_bytes() == data
    # A cycle added is written after the others, and the LFD holds the new PLT in its place.
    plt.cycles.append(gfxkit.PaletteCycle(60, 32, 35))
    lfd["cut.PLTT"] = plt
    again = gfxkit.LFD.from_bytes(lfd.to_bytes())["cut.PLTT"]
    assert again.to_bytes() == plt_layout(16, 47, PAL, CYCLES + [(60, 32, 35)])


# (case, bytes, whether it has its count byte, whether its layout alone makes it a PLT)
FORMS = [
    ("without a count byte", plt_layout(10, 12, PAL), False, True),
    ("one colour", plt_layout(7, 7, PAL, []), True, True),
    ("with cycles", plt_layout(0, 255, PAL, CYCLES), True, True),
    ("with bytes after the cycles", plt_layout(16, 47, PAL, CYCLES[:1]) + b"\x01\x02", True, False),
]


@pytest.mark.parametrize("case,data,counted,by_layout", FORMS, ids=[c[0] for c in FORMS])
def test_every_form_of_plt_comes_back_byte_for_byte(tmp_path, case, data, counted, by_layout) -> None:
    plt = gfxkit.PLT.from_bytes(data)
    assert plt.has_count == counted and plt.to_bytes() == data
    named = tmp_path / "scene.plt"
    named.write_bytes(data)
    assert gfxkit.open(named).to_bytes() == data
    if by_layout:
        assert isinstance(gfxkit.open(data), gfxkit.PLT) and gfxkit.open(data).to_bytes() == data
    else:
        assert gfxkit.file_type(data) != "palette"


def test_a_plt_built_from_arrays_is_laid_out_as_the_format_says() -> None:
    plt = gfxkit.PLT(PAL, first=16, last=47, cycles=[gfxkit.PaletteCycle(*c) for c in CYCLES])
    assert plt.to_bytes() == plt_layout(16, 47, PAL, CYCLES)
    assert gfxkit.PLT(PAL).to_bytes() == plt_layout(0, 255, PAL, [])
    assert gfxkit.PLT(PAL, first=3, last=9, has_count=False).to_bytes() == plt_layout(3, 9, PAL)


# (case, bytes, the library's message, the cycles read before the fault)
DAMAGED = [
    ("last below first", bytes([40, 39]) + bytes(6), "Last colour below the first", None),
    ("colours cut", plt_layout(0, 20, PAL)[:-1], "Read fault", None),
    ("a cycle cut", plt_layout(16, 47, PAL, CYCLES)[:-1], "Read fault", 1),
]


@pytest.mark.parametrize("case,data,message,before", DAMAGED, ids=[c[0] for c in DAMAGED])
def test_damaged_plts_give_the_librarys_errors(case, data, message, before) -> None:
    with pytest.raises(gfxkit.DamagedFileError) as raised:
        gfxkit.PLT.from_bytes(data)
    assert str(raised.value) == message
    if before is not None:
        assert len(raised.value.partial.cycles) == before


@pytest.mark.parametrize("plt,message", [
    (gfxkit.PLT(PAL, first=9, last=8), "Last colour below the first"),
    (gfxkit.PLT(PAL, cycles=[gfxkit.PaletteCycle(1, 2, 3)] * 256), "More than 255 colour cycles"),
    (gfxkit.PLT(PAL, has_count=False, cycles=[gfxkit.PaletteCycle(1, 2, 3)]),
     "Colour cycles or bytes after the colours without a count byte"),
])
def test_plts_the_format_cannot_hold_are_refused_with_the_librarys_text(plt, message) -> None:
    with pytest.raises(gfxkit.WriteError, match=f"^{message}$"):
        plt.to_bytes()


def generated_tables(palette: np.ndarray) -> np.ndarray:
    """The tables generate_cmp's rule gives: table 31 the colours themselves; in table L colour C
    the colour nearest (by the largest component difference, the lowest index of equals) to C's
    scaled by L / 31, never one of 24 to 31 nor 0 unless C is 0."""
    colours = palette.astype(int)
    allowed = np.array([i for i in range(256) if not 24 <= i <= 31])
    tables = np.zeros((32, 256), np.uint8)
    tables[31] = np.arange(256)
    for level in range(31):
        scaled = (colours * level + 15) // 31
        distance = np.abs(scaled[:, None, :] - colours[None, allowed, :]).max(axis=2)
        distance[1:, 0] = 1 << 20  # colour 0 for colour 0 only
        tables[level] = allowed[distance.argmin(axis=1)]
    return tables


def test_a_generated_cmp_follows_its_rule_with_and_without_a_model() -> None:
    cmp = gfxkit.generate_cmp(PAL)
    assert isinstance(cmp, gfxkit.Colormap) and cmp.whole
    expected = generated_tables(PAL)
    np.testing.assert_array_equal(cmp.tables, expected)
    np.testing.assert_array_equal(cmp.ramp, np.arange(128) // 4)
    data = cmp.to_bytes()
    assert len(data) == 8320 and data == expected.tobytes() + bytes(i // 4 for i in range(128))
    assert gfxkit.file_type(data) == "colormap" and cmp.warnings() == []
    # A model gives colours 0 to 31 of tables 0 to 30 and the ramp; the rest is the palette's.
    model = (np.arange(32 * 256).reshape(32, 256) * 5 % 223 + 32).astype(np.uint8)
    ramp = bytes(range(0, 256, 2))
    made = gfxkit.Colormap.generate(gfxkit.Palette(PAL), model.tobytes() + ramp)
    np.testing.assert_array_equal(made.tables[:31, :32], model[:31, :32])
    np.testing.assert_array_equal(made.tables[:31, 32:], expected[:31, 32:])
    np.testing.assert_array_equal(made.tables[31], np.arange(256))
    assert made.ramp.tobytes() == ramp and made.trailing == ramp
    assert gfxkit.generate_cmp(PAL, gfxkit.open(made.to_bytes())).to_bytes() == made.to_bytes()


def test_a_whole_cmps_ramp_is_read_edited_and_written_in_its_place() -> None:
    data = gfxkit.generate_cmp(PAL).to_bytes() + b"\x07\x08"
    cmp = gfxkit.open(data)
    assert cmp.whole and cmp.to_bytes() == data and cmp.trailing[128:] == b"\x07\x08"
    cmp.ramp[5] = 99
    out = cmp.to_bytes()
    assert out[8192 + 5] == 99 and out[:8197] == data[:8197] and out[8198:] == data[8198:]
    assert gfxkit.Colormap.from_bytes(out, whole=True).ramp[5] == 99
    tables_only = gfxkit.Colormap(cmp.tables)
    assert not tables_only.whole and tables_only.ramp is None
    tables_only.ramp = np.arange(128)
    assert tables_only.to_bytes() == data[:8192] + bytes(range(128))


def test_a_colormap_without_its_ramp_is_refused_where_a_whole_cmp_is_needed() -> None:
    short = gfxkit.generate_cmp(PAL).to_bytes()[:8300]
    message = "^Colormap shorter than 8320 bytes$"
    with pytest.raises(gfxkit.DamagedFileError, match=message) as raised:
        gfxkit.Colormap.from_bytes(short, whole=True)
    assert raised.value.code == "CmpShort"
    with pytest.raises(gfxkit.DamagedFileError, match=message):
        gfxkit.open(short).warnings()
    with pytest.raises(gfxkit.DamagedFileError, match=message):
        gfxkit.generate_cmp(PAL, short)
    assert gfxkit.open(short).to_bytes() == short
