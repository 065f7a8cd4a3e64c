"""Bad input gives a gfxkit.Error of its kind whose text is the programs' message, never a crash;
limits are set by keyword; a file that cannot be written leaves no file, and no part of one."""

import os
import struct
import subprocess

import numpy as np
import pytest

import gfxkit
from conftest import BUILD, Programs, pattern


def bm_bytes(height=16, width=8, **options) -> bytes:
    return gfxkit.BM.from_picture(pattern(height, width, 1), **options).to_bytes()


def wax_bytes() -> bytes:
    return gfxkit.WAX.from_cells([gfxkit.Cell(pattern(12, 10, 1)), gfxkit.Cell(pattern(6, 5, 2), 0)]).to_bytes()


def film_bytes() -> bytes:
    return gfxkit.FILM.compile("2.5\n>DELT title\n*TIME* START\nLAYER 3\nEND\n>END\n").to_bytes()


def out_of_bounds_delt() -> bytes:
    return struct.pack("<HHHH", 0, 0, 3, 3) + struct.pack("<HHH", 2 << 1, 3, 1) + b"\x05\x05" + b"\0\0"


def damaged_gob() -> bytes:
    member = b"abcdef"
    return b"GOB\n" + struct.pack("<I", 8 + len(member)) + member + struct.pack("<IIIs", 1, 8, 100, b"X.TXT")


def damaged_lfd() -> bytes:
    """An LFD whose member's own entry claims more bytes than the file has."""
    data = bytearray(gfxkit.LFD.build({"a.DELT": gfxkit.DELT(pattern(3, 3)).to_bytes()}).to_bytes())
    data[32 + 12:32 + 16] = struct.pack("<I", 1000)
    return bytes(data)


def damaged_bmp() -> bytes:
    """A BMP whose header claims a size no BMP header has."""
    data = bytearray(gfxkit.Picture(pattern(3, 3)).to_bytes("bmp"))
    data[14:18] = struct.pack("<I", 200)
    return bytes(data)


def negative_anim() -> bytes:
    return struct.pack("<h", -2) + gfxkit.ANIM([gfxkit.DELT(pattern(3, 3))]).to_bytes()[2:]


def compressed_bm() -> bytes:
    data = bytearray(bm_bytes())
    data[14] = 5
    return bytes(data)


# (name, bytes, error class, message, the program that reads the file)
CASES = [
    ("cut.bm", bm_bytes()[:20], gfxkit.DamagedFileError, "Read fault", "gfxdump"),
    ("short.bm", bm_bytes()[:100], gfxkit.DamagedFileError, "Read fault", "gfxdump"),
    ("notbm.bm", b"This is no BM at all" * 3, gfxkit.UnsupportedFormError, "Not a BM file", "gfxdump"),
    ("packed.bm", compressed_bm(), gfxkit.UnsupportedFormError, "Compressed BM not supported", "gfxdump"),
    ("cut.fme", gfxkit.FME(pattern(10, 10)).to_bytes()[:60], gfxkit.DamagedFileError, "Read fault", "gfxdump"),
    ("cut.wax", wax_bytes()[:-30], gfxkit.DamagedFileError, "Read fault", "sprdump"),
    ("bounds.dlt", out_of_bounds_delt(), gfxkit.DamagedFileError, "Invalid picture - out of bounds", "gfxdump"),
    ("cut.flm", film_bytes()[:-5], gfxkit.DamagedFileError, "Unexpected EOF", "gfxdump"),
    ("bad.gob", damaged_gob(), gfxkit.DamagedFileError, "Damaged GOB", "gfxdump"),
    ("bad.lfd", damaged_lfd(), gfxkit.DamagedFileError, "Damaged LFD", "gfxdump"),
    ("bad.bmp", damaged_bmp(), gfxkit.DamagedFileError, "Damaged BMP", "gfxpack"),
    ("bad.anm", negative_anim(), gfxkit.DamagedFileError, "Damaged ANIM", "gfxdump"),
]


@pytest.mark.parametrize("name,data,error,message,program", CASES, ids=[c[0] for c in CASES])
def test_errors_carry_the_programs_messages(programs: Programs, name, data, error, message, program) -> None:
    path = programs.write(name, data)
    with pytest.raises(error) as raised:
        gfxkit.open(path)
    assert str(raised.value) == message and isinstance(raised.value, gfxkit.Error)
    args = [name, "out"] if name.endswith(".gob") else [name]
    _, out, err = programs.run(program, *args)
    assert f"Error: {message} file: {name}" in out + err


def test_what_came_before_a_fault_is_kept() -> None:
    frames = [pattern(8, 8, i) for i in range(3)]
    data = gfxkit.BM.animated(frames, 5).to_bytes()
    with pytest.raises(gfxkit.DamagedFileError) as raised:
        gfxkit.BM.from_bytes(data[:-10])
    partial = raised.value.partial
    assert isinstance(partial, gfxkit.BM) and len(partial.frames) == 2
    np.testing.assert_array_equal(partial.frames[1].pixels, frames[1])


def test_limits_are_set_by_keyword(programs: Programs) -> None:
    path = programs.write("wall.bm", bm_bytes(16, 24))
    with pytest.raises(gfxkit.LimitError, match="^Picture of 384 pixels, more than 100$") as raised:
        gfxkit.open(path, max_pixels=100)
    assert raised.value.code == "TooLarge"
    done = subprocess.run([str(BUILD / "gfxdump"), "--posix", "wall.bm"], cwd=programs.folder,
                          env=dict(os.environ, GFXKIT_MAX_PIXELS="100"), capture_output=True, text=True)
    assert f"Error: {raised.value} (GFXKIT_MAX_PIXELS)" in done.stdout + done.stderr
    with pytest.raises(gfxkit.LimitError, match="^Low memory: 16 Kb needed$"):
        gfxkit.open(bm_bytes(128, 128), max_bytes=1024)
    # The bytes bound a file's pictures together: three frames of 4 KiB do not fit in 10 KiB.
    animated = gfxkit.BM.animated([pattern(64, 64, i) for i in range(3)], 5).to_bytes()
    assert len(gfxkit.open(animated, max_bytes=16384).frames) == 3
    with pytest.raises(gfxkit.LimitError, match="Low memory"):
        gfxkit.open(animated, max_bytes=10240)
    # A GOB's members are decoded under the limits it was opened with.
    gob = gfxkit.GOB.build({"BIG.BM": bm_bytes(128, 128)})
    opened = gfxkit.open(gob.to_bytes(), max_pixels=1000)
    with pytest.raises(gfxkit.LimitError):
        opened["BIG.BM"]


def test_a_partial_plt_is_refused_as_gfxpack_does_and_read_as_gfxdump_does() -> None:
    data = bytes([10, 12]) + bytes(range(9))
    with pytest.raises(gfxkit.UnsupportedFormError, match="^Not full pallette$"):
        gfxkit.Palette.from_bytes(data, plt=True)
    with pytest.warns(gfxkit.GfxkitWarning, match="Not a full pallette"):
        palette = gfxkit.Palette.from_bytes(data, plt=True, partial=True)
    np.testing.assert_array_equal(palette.colours[10:13].reshape(-1), list(range(9)))
    np.testing.assert_array_equal(palette.colours[:10], gfxkit.default_palette()[:10])


def test_a_film_of_another_version_is_read_with_the_programs_warning(programs: Programs) -> None:
    data = bytearray(film_bytes())
    data[0] = 5
    path = programs.write("odd.flm", bytes(data))
    with pytest.warns(gfxkit.GfxkitWarning, match="^Possibly corrupted FILM$"):
        film = gfxkit.open(path)
    assert film.version == 5 and film.to_bytes() == bytes(data)


def test_bytes_of_no_kind_are_refused() -> None:
    with pytest.raises(gfxkit.UnsupportedFormError):
        gfxkit.open(b"hello, this is just some text\nof two lines\n")
    with pytest.raises(ValueError):
        gfxkit.open(b"", kind="TEXT")


def test_values_a_format_cannot_hold_leave_no_file(tmp_path) -> None:
    target = tmp_path / "WALL.BM"
    two = gfxkit.BM([gfxkit.BMFrame(pattern(4, 4)), gfxkit.BMFrame(pattern(4, 4))])
    with pytest.raises(gfxkit.WriteError):
        two.save(target)
    assert list(tmp_path.iterdir()) == []
    target.write_bytes(b"the old wall")
    with pytest.raises(gfxkit.WriteError, match="More than 32 entries"):
        gfxkit.WAX([gfxkit.WaxEntry([0] * 32)] * 33, [gfxkit.WaxSequence()], [], []).save(target)
    with pytest.raises(gfxkit.LimitError, match="Picture wider than 32511 pixels"):
        gfxkit.DELT(np.ones((1, 32512), np.uint8)).save(target)
    assert target.read_bytes() == b"the old wall"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["WALL.BM"]


def test_a_failed_write_leaves_the_old_file_and_no_temporary(tmp_path, monkeypatch) -> None:
    target = tmp_path / "WALL.BM"
    target.write_bytes(b"the old wall")

    def refuse(source, destination):
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(os, "replace", refuse)
    with pytest.raises(OSError):
        gfxkit.BM.from_picture(pattern(8, 8)).save(target)
    monkeypatch.undo()
    assert target.read_bytes() == b"the old wall"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["WALL.BM"]
    gfxkit.BM.from_picture(pattern(8, 8)).save(target)
    assert target.read_bytes() == gfxkit.BM.from_picture(pattern(8, 8)).to_bytes()


@pytest.mark.filterwarnings("ignore::gfxkit.GfxkitWarning")
def test_damaged_files_never_crash() -> None:
    """Every byte of small files of each kind changed, and every length cut: an Error or a value."""
    rng = np.random.default_rng(11)
    samples = [bm_bytes(6, 5), bm_bytes(6, 5, compression=gfxkit.RLE), gfxkit.BM.animated([pattern(4, 4)] * 2, 3).to_bytes(),
               gfxkit.FME(pattern(5, 7)).to_bytes(), wax_bytes(), out_of_bounds_delt(), film_bytes(),
               gfxkit.ANIM([gfxkit.DELT(pattern(4, 6))]).to_bytes(), damaged_gob(),
               gfxkit.GOB.build({"A.BM": bm_bytes(4, 4)}).to_bytes(),
               gfxkit.LFD.build({"a.DELT": gfxkit.DELT(pattern(3, 3)).to_bytes()}).to_bytes(),
               gfxkit.FNT([pattern(4, 3, 1), pattern(4, 2, 2)], first=65).to_bytes(),
               gfxkit.FONT([gfxkit.FontGlyph(4, pattern(5, 10, 1) % 2)] * 2).to_bytes(),
               gfxkit.PLT(first=30, last=40, cycles=[gfxkit.PaletteCycle(9, 30, 35)] * 2).to_bytes()]
    kinds = ["BM", "BM", "BM", "FME", "WAX", "DELT", "FILM", "ANIM", "GOB", "GOB", "LFD", "FNT", "FONT", "palette"]
    tried = 0
    for data, kind in zip(samples, kinds):
        variants = [data[:n] for n in range(len(data))]
        for _ in range(60):
            changed = bytearray(data)
            for at in rng.integers(0, len(data), 3):
                changed[at] = int(rng.integers(0, 256))
            variants.append(bytes(changed))
        for variant in variants:
            tried += 1
            try:
                value = gfxkit.open(variant, kind=kind, max_pixels=1 << 20, max_bytes=1 << 24)
                if isinstance(value, (gfxkit.GOB, gfxkit.LFD)):
                    for key in value:
                        try:
                            value[key]
                        except gfxkit.Error:
                            pass
            except gfxkit.Error:
                pass
    assert tried > 500


def test_pixels_set_by_hand_are_checked_before_they_are_written() -> None:
    fme = gfxkit.FME(pattern(4, 4))
    fme.pixels = np.full((4, 4), 300)
    with pytest.raises(ValueError, match="uint8 indices"):
        fme.to_bytes()
    cell = gfxkit.Cell(pattern(3, 3))
    cell.pixels = np.zeros((2, 2, 2), np.uint8)
    with pytest.raises(ValueError, match="height, width"):
        gfxkit.WAX.from_cells([cell]).to_bytes()
    fme.pixels = np.arange(16, dtype=np.int64).reshape(4, 4)
    assert gfxkit.FME.from_bytes(fme.to_bytes()).pixels.tolist() == fme.pixels.tolist()
