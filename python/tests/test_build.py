"""Files built by the module from pictures, arrays and Pillow images, with the programs' options,
against the files the programs build from the same pictures: the same bytes."""

import numpy as np
import pytest
from PIL import Image

import gfxkit
from conftest import Programs, bmp_bytes, level_palette, pal_bytes, pattern

PAL = level_palette(1)
# The picture's own palette differs from the level's, so that packing with a palette converts.
OWN = level_palette(9)


@pytest.fixture
def art(programs: Programs) -> Programs:
    programs.write("level.pal", pal_bytes(PAL))
    programs.write("pic.bmp", bmp_bytes(pattern(48, 40, 5), OWN))
    programs.write("level-colours.bmp", bmp_bytes(pattern(30, 20, 2), PAL))
    programs.ok("gfxdump", "level.pal", "level.plt")
    return programs


# (gfxpack's switches, the module's options)
BM_CASES = [
    ([], {}),
    (["/t"], {"transparent": True}),
    (["/t=$08"], {"transparent": 0x08}),
    (["/c"], {"compression": gfxkit.RLE}),
    (["/c=2", "/t"], {"compression": gfxkit.ZERO_RUNS, "transparent": True}),
    (["/s"], {"solid": True}),
    (["/l"], {"light": True}),
    (["/l", "/s", "/t"], {"light": True, "solid": True, "transparent": True}),
]


@pytest.mark.parametrize("switches,options", BM_CASES)
@pytest.mark.parametrize("with_palette", [False, True])
def test_a_bm_the_module_writes_is_the_one_gfxpack_writes(art: Programs, switches, options, with_palette) -> None:
    args = [*switches, "pic.bmp", "out.bm"] + (["level.pal"] if with_palette else [])
    art.ok("gfxpack", *args)
    palette = art.path("level.pal") if with_palette else None
    bm = gfxkit.BM.from_picture(art.path("pic.bmp"), palette=palette, **options)
    assert bm.to_bytes() == art.read("out.bm")
    # The same from the picture's Pillow image and from its array and palette.
    image = Image.open(art.path("pic.bmp"))
    assert gfxkit.BM.from_picture(image, palette=palette, **options).to_bytes() == art.read("out.bm")
    if not with_palette:
        assert gfxkit.BM.from_picture(pattern(48, 40, 5), **options).to_bytes() == art.read("out.bm")


def test_animated_and_switch_bms_as_the_blocks_write_them(art: Programs) -> None:
    art.makefile("make.txt", "ANIMATED anim.bm 3 12\n/t pic\npic level\n/t level-colours\n\n"
                             "SWITCH lever.bm\npic\nlevel-colours\n\n")
    art.ok("gfxpack", "make.txt")
    pic, level = gfxkit.open(art.path("pic.bmp")), gfxkit.open(art.path("level-colours.bmp"))
    anim = gfxkit.BM(rate_frames(pic, level, art), multiple=True, frame_rate=12)
    assert anim.to_bytes() == art.read("anim.bm")
    assert gfxkit.BM.switch([pic, level]).to_bytes() == art.read("lever.bm")


def rate_frames(pic, level, art):
    return [gfxkit.BMFrame(pic.pixels, gfxkit.TRANSPARENT),
            gfxkit.BMFrame(pic.mapped(art.path("level.pal")).pixels, gfxkit.OPAQUE),
            gfxkit.BMFrame(level.pixels, gfxkit.TRANSPARENT)]


@pytest.mark.parametrize("switches,options", [(["/f"], {}), (["/f/u"], {"plain": True}),
                                              (["/f", "/s", "/l"], {"solid": True, "light": True})])
def test_an_fme_as_gfxpack_writes_it(art: Programs, switches, options) -> None:
    art.ok("gfxpack", *switches, "pic.bmp", "out.fme", "level.pal")
    fme = gfxkit.FME.from_picture(art.path("pic.bmp"), palette=art.path("level.pal"), **options)
    assert (fme.xshift, fme.yshift) == (-20, -48)
    assert fme.to_bytes() == art.read("out.fme")


def test_an_fme_frame_block_with_shifts_flip_and_compression(art: Programs) -> None:
    art.makefile("make.txt", "FRAME out.fme -4 7 /f=2\n/c=3 pic.bmp\n\n")
    art.ok("gfxpack", "make.txt")
    fme = gfxkit.FME.from_picture(art.path("pic.bmp"), compressed=3, xshift=-4, yshift=7, flip=2)
    assert fme.to_bytes() == art.read("out.fme")


@pytest.mark.parametrize("switches,background,solid", [([], 0, False), (["/0=255"], 255, False),
                                                       (["/s"], 0, True), (["/0=40", "/s"], 40, True)])
def test_a_delt_as_gfxpack_writes_it(art: Programs, switches, background, solid) -> None:
    art.ok("gfxpack", "/d", *switches, "pic.bmp", "out.dlt", "level.plt")
    delt = gfxkit.DELT.from_picture(art.path("pic.bmp"), palette=art.path("level.plt"), background=background,
                                    solid=solid)
    assert delt.to_bytes() == art.read("out.dlt")
    if solid:
        assert not (delt.pixels[delt.mask] == background).any()


def test_an_anim_as_the_block_writes_it(art: Programs) -> None:
    art.makefile("make.txt", "ANIM out.anm 3\npic.bmp level.plt\nlevel-colours.bmp\n/s pic.bmp level.plt\n\n")
    art.ok("gfxpack", "make.txt")
    plt = art.path("level.plt")
    anim = gfxkit.ANIM([gfxkit.DELT.from_picture(art.path("pic.bmp"), palette=plt),
                        gfxkit.DELT.from_picture(art.path("level-colours.bmp")),
                        gfxkit.DELT.from_picture(art.path("pic.bmp"), palette=plt, solid=True)])
    assert anim.to_bytes() == art.read("out.anm")


def test_true_colour_is_mapped_as_gfxpack_maps_it(art: Programs) -> None:
    if not gfxkit.PNG_AVAILABLE:
        pytest.skip("no PNG in this build")
    y, x = np.mgrid[0:33, 0:47]
    rgba = np.stack([x * 5 % 256, y * 7 % 256, (x * y) % 256, np.where((x + y) % 6 == 0, 40, 255)],
                    axis=2).astype(np.uint8)
    Image.fromarray(rgba, "RGBA").save(art.path("true.png"))
    for switches, options in [([], {}), (["/t"], {"transparent": True}), (["/s", "/l"], {"solid": True, "light": True})]:
        art.ok("gfxpack", *switches, "true.png", "true.bm", "level.pal")
        for source in (art.path("true.png"), Image.open(art.path("true.png")), rgba):
            bm = gfxkit.BM.from_picture(source, palette=art.path("level.pal"), **options)
            assert bm.to_bytes() == art.read("true.bm")
        # Alpha below 128 is colour 0, and no opaque pixel ever is.
        indices = gfxkit.map_colours(rgba, PAL, **{k: v for k, v in options.items() if k != "transparent"})
        np.testing.assert_array_equal(indices == 0, rgba[..., 3] < 128)
        np.testing.assert_array_equal(indices, gfxkit.BM.from_bytes(art.read("true.bm")).pixels)
    art.ok("gfxpack", "/d", "/0=255", "true.png", "true.dlt", "level.plt")
    assert gfxkit.DELT.from_picture(rgba, palette=PAL, background=255).to_bytes() == art.read("true.dlt")


def test_true_colour_without_a_palette_is_refused() -> None:
    rgb = np.zeros((4, 4, 3), np.uint8)
    with pytest.raises(gfxkit.UnsupportedFormError, match="True color picture needs a game palette"):
        gfxkit.BM.from_picture(rgb)


def test_map_colours_takes_any_shape_and_gives_the_pictures_answers() -> None:
    rng = np.random.default_rng(4)
    colours = rng.integers(0, 256, (3, 70000, 4), dtype=np.uint8)
    whole = gfxkit.map_colours(colours, PAL, light=True)
    assert whole.shape == (3, 70000)
    flat = gfxkit.map_colours(colours.reshape(-1, 4), PAL, light=True)
    np.testing.assert_array_equal(flat, whole.reshape(-1))
    for index in rng.integers(0, colours.shape[1], 50):
        r, g, b, a = (int(v) for v in colours[1, index])
        if a < 128:
            assert whole[1, index] == 0
            continue
        allowed = [i for i in range(1, 256) if i >= 32 or 1 <= i <= 23] + [0]
        distance = [abs(int(PAL[i][0]) - r) + abs(int(PAL[i][1]) - g) + abs(int(PAL[i][2]) - b) for i in range(256)]
        best = min(allowed, key=lambda i: (distance[i], i))
        assert distance[whole[1, index]] == distance[best] and whole[1, index] != 0 or best == 0


def test_a_sprite_built_from_cells_is_the_one_sprpack_builds(art: Programs) -> None:
    art.write("c0.bmp", bmp_bytes(pattern(20, 14, 1), PAL))
    art.write("c1.bmp", bmp_bytes(pattern(22, 16, 2), OWN))
    art.write("c2.bmp", bmp_bytes(pattern(18, 12, 3), PAL))
    art.makefile("sprite.txt", "\n".join([
        "WAX sprite", "PAL level", "WAXES 1", "0: SEQ32=" + ",".join(["0"] * 32) + " FR=4", "SEQS 1",
        "0: FRAMES=0,1,2", "FRAMES 3", "0: CELL=0", "1: CELL=1", "2: CELL=2", "CELLS 3", "0: BMP=c0",
        "1: BMP=c1 PAL=2", "2: BMP=c2 C=0", "", ""]))
    art.ok("sprpack", "sprite.txt")
    cells = [gfxkit.Cell.from_picture(art.path("c0.bmp")),
             gfxkit.Cell.from_picture(art.path("c1.bmp"), palette=PAL, solid=True, light=True),
             gfxkit.Cell.from_picture(art.path("c2.bmp"), plain=True)]
    assert gfxkit.WAX.from_cells(cells, rate=4).to_bytes() == art.read("sprite.wax")


def test_archives_built_from_a_mapping(art: Programs) -> None:
    art.ok("gfxpack", "pic.bmp", "wall.bm")
    art.ok("gfxpack", "/d", "pic.bmp", "pic.dlt", "level.plt")
    art.write("notes.txt", b"a note\r\n")
    art.makefile("make.txt", "GOB mod.gob 3\nwall.bm\nlevel.pal SECBASE.PAL\nnotes.txt\n\n"
                             "LFD brief.lfd 2\npic.dlt\nlevel.plt\n\n")
    art.ok("gfxpack", "make.txt")
    wall = gfxkit.BM.from_picture(art.path("pic.bmp"))
    gob = gfxkit.GOB.build({"WALL.BM": wall, "SECBASE.PAL": gfxkit.open(art.path("level.pal")),
                            "NOTES.TXT": b"a note\r\n"})
    assert gob.to_bytes() == art.read("mod.gob")
    lfd = gfxkit.LFD.build([("pic.DELT", gfxkit.DELT.from_picture(art.path("pic.bmp"), palette=art.path("level.plt"))),
                            ("level.PLTT", art.read("level.plt"))])
    assert lfd.to_bytes() == art.read("brief.lfd")
    with pytest.raises(gfxkit.WriteError, match="Invalid member name"):
        gfxkit.GOB.build({"A-NAME-TOO-LONG.BM": b""}).to_bytes()


def test_a_film_compiled_as_the_block_compiles_it(art: Programs) -> None:
    script = "2.5\n>DELT title\n*TIME* START\nLAYER 3\nMOVE RANDOMX 5 0 0\nEND\n>ANIM walk\n*TIME* 1.0\nEND\n>END\n"
    art.makefile("make.txt", "FILM out.flm\n" + script + "\n")
    art.ok("gfxpack", "make.txt")
    assert gfxkit.FILM.compile(script).to_bytes() == art.read("out.flm")
    with pytest.raises(gfxkit.ScriptError) as error:
        gfxkit.FILM.compile("2.5\n>DELT title\nFOO 1\nEND\n>END\n")
    assert error.value.line == 3
    art.makefile("bad.txt", "FILM bad.flm\n2.5\n>DELT title\nFOO 1\nEND\n>END\n\n")
    _, out, err = art.run("gfxpack", "bad.txt")
    assert f"Syntax: {error.value}" in out + err


def test_pillow_images_both_ways() -> None:
    pixels = pattern(10, 12, 4)
    picture = gfxkit.Picture(pixels, PAL)
    image = picture.to_pil()
    assert image.mode == "P" and image.size == (12, 10)
    np.testing.assert_array_equal(np.asarray(image), pixels)
    assert bytes(image.getpalette()[:768]) == PAL.tobytes()
    back = gfxkit.from_pil(image)
    np.testing.assert_array_equal(back.pixels, pixels)
    np.testing.assert_array_equal(back.palette, PAL)
    bm = gfxkit.BM.from_picture(pixels)
    np.testing.assert_array_equal(np.asarray(bm.to_pil()), pixels)
    assert bytes(bm.to_pil(palette=PAL).getpalette()[:768]) == PAL.tobytes()
    rgba = gfxkit.Picture.from_pil(Image.new("RGBA", (3, 2), (10, 20, 30, 255)))
    assert rgba.true_colour and rgba.to_pil().mode == "RGBA"
    assert rgba.colours.shape == (2, 3, 4)
