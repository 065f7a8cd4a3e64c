"""The worked scripts of docs/PYTHON.md, run as written there on files the programs made, and
held against what the programs make of the same pictures."""

import os
import re
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import gfxkit
from conftest import SOURCE, Programs, bmp_bytes, level_palette, pal_bytes, pattern

OLD, NEW = level_palette(2), level_palette(17)


def scripts() -> dict[str, str]:
    """The python blocks of docs/PYTHON.md that start with '# name.py', by name."""
    text = (SOURCE / "docs" / "PYTHON.md").read_text()
    found = {}
    for block in re.findall(r"```python\n(.*?)```", text, re.S):
        first = block.splitlines()[0]
        if re.match(r"# \w+\.py ", first):
            found[first.split()[1]] = block
    return found


SCRIPTS = scripts()


def run_script(programs: Programs, name: str, *args: str) -> str:
    path = programs.write(name, SCRIPTS[name])
    done = subprocess.run([sys.executable, str(path), *args], cwd=programs.folder, capture_output=True, text=True,
                          env=dict(os.environ), timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_the_document_has_its_three_scripts() -> None:
    assert sorted(SCRIPTS) == ["pngs_to_wax.py", "recolour.py", "sheet.py"]


def test_recolour_every_texture_of_a_gob(programs: Programs) -> None:
    p = programs
    p.write("old.pal", pal_bytes(OLD))
    p.write("new.pal", pal_bytes(NEW))
    for i in range(3):
        p.write(f"t{i}.bmp", bmp_bytes(pattern(16 + 8 * i, 16, i), OLD))
    p.write("readme.txt", b"level notes\r\n")
    p.makefile("make.txt", "SIMPLE wall.bm\nt0\n\nSIMPLE glass.bm\n/t t1\n\nANIMATED spin.bm 2 6\nt2\n/t t2\n\n"
                           "GOB tex.gob 5\nwall.bm\nold.pal LEVEL.PAL\nglass.bm\nreadme.txt\nspin.bm\n\n")
    p.ok("gfxpack", "make.txt")
    run_script(p, "recolour.py", "tex.gob", "new.pal", "out.gob")
    before, after = gfxkit.open(p.path("tex.gob")), gfxkit.open(p.path("out.gob"))
    assert list(after) == list(before)
    assert after.raw("README.TXT") == before.raw("README.TXT")
    assert after.raw("LEVEL.PAL") == pal_bytes(NEW)
    # An opaque wall is the one gfxpack packs from its picture named with the new palette.
    p.ok("gfxdump", "wall.bm", "wall-old.bmp", "old.pal")
    p.ok("gfxpack", "wall-old.bmp", "wall-new.bm", "new.pal")
    assert after.raw("WALL.BM") == p.read("wall-new.bm")
    # A transparent frame keeps colour 0 where it was, and no other pixel becomes 0.
    solid = gfxkit.conversion_map(OLD, NEW, solid=True)
    for name in ("GLASS.BM", "SPIN.BM"):
        for old, new in zip(before[name].frames, after[name].frames):
            assert new.transparency == old.transparency
            if old.transparent:
                np.testing.assert_array_equal(new.pixels, np.where(old.pixels == 0, 0, solid[old.pixels]))
            else:
                np.testing.assert_array_equal(new.pixels, gfxkit.remap(old.pixels, OLD, NEW))


def test_make_a_wax_from_a_folder_of_png_frames(programs: Programs) -> None:
    if not gfxkit.PNG_AVAILABLE:
        pytest.skip("no PNG in this build")
    p = programs
    p.write("level.pal", pal_bytes(OLD))
    (p.folder / "walk").mkdir()
    for i in range(4):
        y, x = np.mgrid[0:20 + 2 * i, 0:14 + i]
        rgba = np.stack([x * 18, y * 11, (x + y + i) * 9 % 256, np.where((x - y) % 5 == 0, 0, 255)], 2)
        Image.fromarray(rgba.astype(np.uint8), "RGBA").save(p.folder / "walk" / f"step{i}.png")
    out = run_script(p, "pngs_to_wax.py", "walk", "level.pal", "walker.wax", "6")
    assert "4 frames at 6 a second" in out
    p.makefile("walker.txt", "\n".join(
        ["WAX sprpack", "PAL level", "WAXES 1", "0: SEQ32=" + ",".join(["0"] * 32) + " FR=6", "SEQS 1",
         "0: FRAMES=0,1,2,3", "FRAMES 4"] + [f"{i}: CELL={i}" for i in range(4)] + ["CELLS 4"]
        + [f"{i}: BMP=walk\\step{i}.png PAL=1" for i in range(4)] + ["", ""]))
    p.ok("sprpack", "walker.txt")
    assert p.read("walker.wax") == p.read("sprpack.wax")


def test_dump_every_sprite_of_a_gob_as_a_contact_sheet(programs: Programs) -> None:
    if not gfxkit.PNG_AVAILABLE:
        pytest.skip("no PNG in this build")
    p = programs
    p.write("level.pal", pal_bytes(OLD))
    sizes = [(20, 12), (9, 30), (33, 17), (12, 12)]
    for i, (h, w) in enumerate(sizes):
        p.write(f"c{i}.bmp", bmp_bytes(pattern(h, w, i), OLD))
    p.makefile("robot.txt", "\n".join(
        ["WAX robot", "WAXES 1", "0: SEQ32=" + ",".join(["0"] * 32), "SEQS 1", "0: FRAMES=0,1,2", "FRAMES 3",
         "0: CELL=0", "1: CELL=1", "2: CELL=0 FLIP=1", "CELLS 2", "0: BMP=c0", "1: BMP=c1", "", ""]))
    p.ok("sprpack", "robot.txt")
    p.makefile("make.txt", "FRAME key.fme\nc2.bmp\n\nFRAME gem.fme\n/u c3.bmp\n\n"
                           "SIMPLE wall.bm\nc3\n\nGOB sprites.gob 4\nrobot.wax\nwall.bm\nkey.fme\ngem.fme\n\n")
    p.ok("gfxpack", "make.txt")
    out = run_script(p, "sheet.py", "sprites.gob", "sheet.png", "level.pal")
    assert "4 cells, 4 x 1 boxes of 30 x 33" in out
    sheet = gfxkit.open(p.path("sheet.png"))
    assert sheet.pixels.shape == (33, 120)
    np.testing.assert_array_equal(sheet.palette, OLD)
    # The cells in the GOB's order, each once (the WAX's shared cell too), top left in its box.
    for i, (h, w) in enumerate(sizes):
        box = sheet.pixels[:, i * 30:(i + 1) * 30]
        np.testing.assert_array_equal(box[:h, :w], pattern(h, w, i))
        assert not box[h:, :].any() and not box[:, w:].any()
