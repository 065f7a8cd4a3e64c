"""Every kind the programs write, read by the module and written back: the same bytes. The files
are made by gfxpack, sprpack and gfxdump from pictures of known pixels, and the pixels the module
reads are those the pictures hold."""

import numpy as np
import pytest

import gfxkit
from conftest import Programs, bmp_bytes, level_palette, pal_bytes, pattern

PAL = level_palette(3)


@pytest.fixture(scope="module")
def made(tmp_path_factory) -> Programs:
    """One folder of files the programs made: pictures art0..art5.bmp and what they became."""
    p = Programs(tmp_path_factory.mktemp("made"))
    p.write("level.pal", pal_bytes(PAL))
    for i, (h, w) in enumerate([(16, 24), (32, 32), (7, 5), (64, 40), (40, 64), (1, 1)]):
        p.write(f"art{i}.bmp", bmp_bytes(pattern(h, w, i), PAL))
    p.ok("gfxpack", "art0.bmp", "plain.bm")
    p.ok("gfxpack", "/t", "art1.bmp", "trans.bm")
    p.ok("gfxpack", "/c=1", "art3.bmp", "rle.bm")
    p.ok("gfxpack", "/t/c=2", "art4.bmp", "zeros.bm")
    p.ok("gfxpack", "/t=$08", "art2.bmp", "byte08.bm")
    p.ok("gfxpack", "/f", "art3.bmp", "coded.fme")
    p.ok("gfxpack", "/f/u", "art2.bmp", "plain.fme")
    p.ok("gfxdump", "level.pal", "level.plt")
    p.ok("gfxpack", "/d", "art4.bmp", "pic.dlt", "level.plt")
    p.ok("gfxpack", "/d", "/0=255", "art1.bmp", "pic255.dlt", "level.plt")
    p.makefile("blocks.txt", "\n".join([
        "ANIMATED spin.bm 3 10", "/t art1", "/t art1", "art1", "",
        "SWITCH lever.bm", "art0", "art0", "",
        "FRAME placed.fme 3 -9 /f=1", "/c=7 art2", "",
        "ANIM walk.anm 3", "art0.bmp level.plt", "art4.bmp", "/s art3.bmp level.plt", "",
        "FILM intro.flm", "5.0", ">VIEW intro", "*TIME* START", "END", ">DELT pic", "*TIME* 0.5", "LAYER 2",
        "MOVE 10 20 0 0", "END", ">END", "",
        "LFD brief.lfd 4", "pic.dlt", "walk.anm", "intro.flm", "level.plt", "",
        "GOB level.gob 6", "plain.bm", "spin.bm", "coded.fme", "level.pal", "blocks.txt NOTES.TXT", "placed.fme",
        "", ""]))
    p.ok("gfxpack", "blocks.txt")
    p.makefile("droid.txt", "\n".join([
        "WAX droid", "WAXES 2", "0: SEQ8=0,1,1,1,2,1,1,1 FR=6", "1: SEQ32=" + ",".join(["2"] * 32) + " FR=1 WW=32768",
        "SEQS 3", "0: FRAMES=0,1", "1: FRAMES=2,3", "2: FRAMES=4", "FRAMES 5", "0: CELL=0", "1: CELL=1",
        "2: CELL=0 FLIP=1", "3: CELL=2 X=-3 Y=-20", "4: CELL=3", "CELLS 4", "0: BMP=art0", "1: BMP=art1",
        "2: BMP=art2 C=0", "3: BMP=art3 C=2", "", ""]))
    p.ok("sprpack", "droid.txt")
    p.ok("gfxdump", "level.pal", "level.gpl")
    p.ok("gfxdump", "level.pal", "level.act")
    p.ok("gfxdump", "level.pal", "again.pal")
    p.ok("gfxdump", "plain.bm", "dumped.bmp", "level.pal")
    p.ok("gfxdump", "/x", "trans.bm", "dumped.pcx", "level.pal")
    if gfxkit.PNG_AVAILABLE:
        p.ok("gfxdump", "/p", "coded.fme", "dumped.png", "level.pal")
    return p


FILES = ["plain.bm", "trans.bm", "rle.bm", "zeros.bm", "byte08.bm", "spin.bm", "lever.bm", "coded.fme", "plain.fme",
         "placed.fme", "pic.dlt", "pic255.dlt", "walk.anm", "intro.flm", "brief.lfd", "level.gob", "droid.wax",
         "level.pal", "level.plt", "level.gpl", "level.act", "again.pal", "dumped.bmp", "dumped.pcx", "dumped.png"]


@pytest.mark.parametrize("name", FILES)
def test_every_kind_comes_back_byte_for_byte(made: Programs, name: str) -> None:
    if name.endswith(".png") and not gfxkit.PNG_AVAILABLE:
        pytest.skip("no PNG in this build")
    data = made.read(name)
    background = 255 if name == "pic255.dlt" else 0
    from_path = gfxkit.open(made.path(name), background=background)
    assert from_path.to_bytes() == data
    # The same from the bytes alone, without the name's extension: the kind by content.
    if not name.endswith((".plt", ".gpl", ".act", ".dlt", ".anm")):
        from_bytes = gfxkit.open(data, background=background)
        assert type(from_bytes) is type(from_path)
        assert from_bytes.to_bytes() == data
    # And written as a file, whole.
    out = made.path("out-" + name)
    from_path.save(out)
    assert out.read_bytes() == data


KINDS = [("plain.bm", "BM"), ("spin.bm", "BM"), ("coded.fme", "FME"), ("droid.wax", "WAX"), ("pic.dlt", "DELT"),
         ("walk.anm", "ANIM"), ("intro.flm", "FILM"), ("brief.lfd", "LFD"), ("level.gob", "GOB"),
         ("level.pal", "palette"), ("level.act", "palette"), ("level.gpl", "palette"), ("dumped.bmp", "picture"),
         ("dumped.pcx", "picture")]


@pytest.mark.parametrize("name,kind", KINDS)
def test_the_kind_is_told_by_the_content(made: Programs, name: str, kind: str) -> None:
    assert gfxkit.file_type(made.read(name)) == kind
    assert gfxkit.file_type(made.path(name)) == kind


def test_bm_fields_and_pixels(made: Programs) -> None:
    plain = gfxkit.open(made.path("plain.bm"))
    assert (plain.multiple, plain.compression, plain.frames[0].transparency) == (False, gfxkit.PLAIN, gfxkit.OPAQUE)
    np.testing.assert_array_equal(plain.pixels, pattern(16, 24, 0))
    assert gfxkit.open(made.path("trans.bm")).frames[0].transparency == gfxkit.TRANSPARENT
    assert gfxkit.open(made.path("byte08.bm")).frames[0].transparency == 0x08
    rle = gfxkit.open(made.path("rle.bm"))
    assert rle.compression == gfxkit.RLE
    np.testing.assert_array_equal(rle.pixels, pattern(64, 40, 3))
    assert gfxkit.open(made.path("zeros.bm")).compression == gfxkit.ZERO_RUNS
    spin = gfxkit.open(made.path("spin.bm"))
    assert (spin.multiple, spin.frame_rate, spin.is_switch, len(spin.frames)) == (True, 10, False, 3)
    assert [f.transparency for f in spin.frames] == [gfxkit.TRANSPARENT, gfxkit.TRANSPARENT, gfxkit.OPAQUE]
    for f in spin.frames:
        np.testing.assert_array_equal(f.pixels, pattern(32, 32, 1))
    np.testing.assert_array_equal(spin.frames[0].mask, pattern(32, 32, 1) != 0)
    assert spin.frames[2].mask.all()
    lever = gfxkit.open(made.path("lever.bm"))
    assert lever.is_switch and len(lever.frames) == 2


def test_fme_fields_and_pixels(made: Programs) -> None:
    coded = gfxkit.open(made.path("coded.fme"))
    assert (coded.compressed, coded.xshift, coded.yshift, coded.flip) == (1, -20, -64, 0)
    np.testing.assert_array_equal(coded.pixels, pattern(64, 40, 3))
    plain = gfxkit.open(made.path("plain.fme"))
    assert plain.compressed == 0
    np.testing.assert_array_equal(plain.pixels, pattern(7, 5, 2))
    placed = gfxkit.open(made.path("placed.fme"))
    assert (placed.compressed, placed.xshift, placed.yshift, placed.flip) == (7, 3, -9, 1)


def test_wax_records_and_shared_cells(made: Programs) -> None:
    wax = gfxkit.open(made.path("droid.wax"))
    assert len(wax.entries) == 2 and len(wax.seqs) == 3 and len(wax.frames) == 5 and len(wax.cells) == 4
    # Frames 0 and 2 place one cell: it is one record, read once.
    assert wax.frames[0].cell == wax.frames[2].cell == 0
    assert wax.frames[2].flip == 1
    assert (wax.frames[3].x, wax.frames[3].y) == (-3, -20)
    assert wax.entries[1].ww == 32768 and wax.entries[1].fr == 1
    assert set(wax.entries[1].seqs) == {2}
    for k, (h, w, i) in enumerate([(16, 24, 0), (32, 32, 1), (7, 5, 2), (64, 40, 3)]):
        np.testing.assert_array_equal(wax.cells[k].pixels, pattern(h, w, i))
    assert [c.compressed for c in wax.cells] == [1, 1, 0, 2]
    shown = wax.sequence_cells(0, 0)
    assert [f.cell for f, _ in shown] == [0, 1]


def test_delt_and_anim_stored_pixels(made: Programs) -> None:
    delt = gfxkit.open(made.path("pic.dlt"))
    art = pattern(40, 64, 4)
    rows, cols = np.nonzero(art)
    assert delt.placement == (cols.min(), rows.min(), cols.max(), rows.max())
    np.testing.assert_array_equal(delt.pixels, art[:rows.max() + 1, :cols.max() + 1])
    np.testing.assert_array_equal(delt.mask, delt.pixels != 0)
    anim = gfxkit.open(made.path("walk.anm"))
    assert len(anim.members) == 3
    np.testing.assert_array_equal(anim.members[1].mask, anim.members[1].pixels != 0)


def test_film_records_and_script(made: Programs) -> None:
    film = gfxkit.open(made.path("intro.flm"))
    assert film.length == 50 and [b.type for b in film.blocks] == ["VIEW", "DELT"]
    assert film.blocks[1].name == "pic"
    lines = film.script_lines()
    assert lines[0] == "5.0 Seconds" and ">DELT pic" in lines
    assert gfxkit.FILM.compile(film.script()).to_bytes() == made.read("intro.flm")


def test_archives_are_mappings_decoded_when_asked(made: Programs) -> None:
    gob = gfxkit.open(made.path("level.gob"))
    assert list(gob) == ["PLAIN.BM", "SPIN.BM", "CODED.FME", "LEVEL.PAL", "NOTES.TXT", "PLACED.FME"]
    assert gob.raw("notes.txt") == made.read("blocks.txt")
    assert isinstance(gob["notes.txt"], bytes)
    assert isinstance(gob["Spin.Bm"], gfxkit.BM) and gob["SPIN.BM"] is gob["spin.bm"]
    np.testing.assert_array_equal(gob["LEVEL.PAL"].colours, PAL)
    assert gob.raw("PLACED.FME") == made.read("placed.fme")
    lfd = gfxkit.open(made.path("brief.lfd"))
    assert list(lfd) == ["pic.DELT", "walk.ANIM", "intro.FILM", "level.PLTT"]
    assert isinstance(lfd.find("delt", "PIC"), gfxkit.DELT)
    assert isinstance(lfd["walk.ANIM"], gfxkit.ANIM) and isinstance(lfd["intro.FILM"], gfxkit.FILM)
    np.testing.assert_array_equal(lfd["level.PLTT"].colours, PAL)
    assert [m.size for m in lfd.members()] == [len(made.read(n)) for n in ("pic.dlt", "walk.anm", "intro.flm",
                                                                          "level.plt")]


def test_a_member_replaced_is_written_in_its_place(made: Programs) -> None:
    gob = gfxkit.open(made.path("level.gob"))
    bm = gob["PLAIN.BM"]
    bm.frames[0].pixels[0, 0] = 99
    # An edit in place is kept only once the member is assigned back.
    assert gob.to_bytes() == made.read("level.gob")
    gob["PLAIN.BM"] = bm
    again = gfxkit.GOB.from_bytes(gob.to_bytes())
    assert again["PLAIN.BM"].pixels[0, 0] == 99
    assert list(again) == list(gob)
    for name in gob:
        if name != "PLAIN.BM":
            assert again.raw(name) == gob.raw(name)


def test_pictures_the_programs_write(made: Programs) -> None:
    bmp = gfxkit.open(made.path("dumped.bmp"))
    assert isinstance(bmp, gfxkit.Picture) and bmp.format == "bmp"
    np.testing.assert_array_equal(bmp.pixels, pattern(16, 24, 0))
    np.testing.assert_array_equal(bmp.palette, PAL)
    pcx = gfxkit.open(made.path("dumped.pcx"))
    assert pcx.format == "pcx"
    np.testing.assert_array_equal(pcx.pixels, pattern(32, 32, 1))
    # A game picture written in the level's colours is the picture gfxdump writes.
    plain = gfxkit.open(made.path("plain.bm"))
    assert gfxkit.Picture(plain.pixels, PAL).to_bytes("bmp") == made.read("dumped.bmp")
    trans = gfxkit.open(made.path("trans.bm"))
    assert gfxkit.Picture(trans.pixels, gfxkit.open(made.path("level.pal"))).to_bytes("pcx") == made.read(
        "dumped.pcx")


def test_a_colormap_comes_back_with_its_trailing_bytes() -> None:
    tables = (np.arange(32 * 256).reshape(32, 256) * 7 % 256).astype(np.uint8)
    data = tables.tobytes() + bytes(range(128))
    cmp = gfxkit.open(data)
    assert isinstance(cmp, gfxkit.Colormap)
    np.testing.assert_array_equal(cmp.tables, tables)
    assert cmp.trailing == bytes(range(128)) and cmp.to_bytes() == data
