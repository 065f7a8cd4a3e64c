"""The arrays a decode gives are views over the decoded picture, rows from the top, and show the
file's bytes where they lie: a plain BM's and a plain cell's columns, a PAL's entries, a DELT's
stored pixels. An edit through a view is what the file is written with."""

import struct

import numpy as np
import pytest

import gfxkit
from conftest import level_palette, pattern


def plain_bm(pixels: np.ndarray) -> bytes:
    return gfxkit.BM.from_picture(pixels).to_bytes()


def columns(data: bytes, offset: int, height: int, width: int) -> np.ndarray:
    """Pixels stored column by column, each bottom pixel first, as a (height, width) picture."""
    return np.frombuffer(data, np.uint8, height * width, offset).reshape(width, height).T[::-1]


@pytest.mark.parametrize("height,width", [(16, 24), (1, 9), (9, 1), (64, 64)])
def test_a_plain_bm_array_shows_the_columns_of_the_file(height: int, width: int) -> None:
    data = plain_bm(pattern(height, width, 2))
    bm = gfxkit.open(data)
    np.testing.assert_array_equal(bm.pixels, columns(data, 32, height, width))
    # A view over the decoded picture, rows from the top over its bottom-first rows: no copy.
    assert bm.pixels.dtype == np.uint8 and bm.pixels.shape == (height, width)
    assert not bm.pixels.flags.owndata and bm.pixels.base is not None
    assert bm.pixels.strides == (-width, 1)
    assert bm.pixels.flags.writeable


def test_an_edit_through_the_view_is_written_at_its_place_in_the_file() -> None:
    height, width = 20, 12
    data = plain_bm(pattern(height, width, 3))
    bm = gfxkit.open(data)
    bm.pixels[2, 5] = 77  # row 2 from the top, column 5
    out = bytearray(bm.to_bytes())
    at = 32 + 5 * height + (height - 1 - 2)
    assert out[at] == 77
    out[at] = data[at]
    assert bytes(out) == data


def test_a_plain_cell_and_a_wax_cell_show_their_bytes() -> None:
    pixels = pattern(10, 6, 1)
    data = gfxkit.FME(pixels, compressed=0).to_bytes()
    assert struct.unpack_from("<iiII", data, 0) == (-3, -10, 0, 32)
    fme = gfxkit.open(data)
    np.testing.assert_array_equal(fme.pixels, columns(data, 32 + 24, 10, 6))
    assert fme.pixels.strides == (-6, 1)
    wax = gfxkit.WAX.from_cells([gfxkit.Cell(pixels, 0), gfxkit.Cell(pattern(4, 3, 2), 1)])
    read = gfxkit.WAX.from_bytes(wax.to_bytes())
    assert [c.compressed for c in read.cells] == [0, 1]
    np.testing.assert_array_equal(read.cells[0].pixels, pixels)
    np.testing.assert_array_equal(read.cells[1].mask, pattern(4, 3, 2) != 0)


def test_frames_of_one_file_are_views_of_their_own_pictures() -> None:
    a, b = pattern(8, 8, 1), pattern(8, 8, 2)
    bm = gfxkit.BM.from_bytes(gfxkit.BM.animated([a, b], 4).to_bytes())
    assert not np.shares_memory(bm.frames[0].pixels, bm.frames[1].pixels)
    bm.frames[1].pixels[:] = 5
    np.testing.assert_array_equal(bm.frames[0].pixels, a)


def test_a_palette_array_holds_the_pal_bytes_times_four() -> None:
    colours = level_palette(7)
    data = bytes((colours // 4).reshape(-1))
    palette = gfxkit.open(data)
    assert palette.form == "PAL" and palette.colours.shape == (256, 3) and palette.colours.dtype == np.uint8
    np.testing.assert_array_equal(palette.colours, np.frombuffer(data, np.uint8).reshape(256, 3) * 4)
    assert palette.to_bytes() == data
    assert palette.to_bytes("GIMP").startswith(b"GIMP Palette")


def test_a_delt_mask_shows_its_records() -> None:
    # A DELT of two records by hand: 3 raw pixels at (2, 1) and a coded run of 4 pixels of
    # colour 0, the background, at (0, 3): stored all the same.
    records = struct.pack("<HHH", 3 << 1, 2, 1) + bytes([9, 8, 7]) + struct.pack("<HHH", 4 << 1 | 1, 0, 3) + \
        bytes([4 * 2 + 1, 0])
    data = struct.pack("<HHHH", 0, 1, 4, 3) + records + b"\0\0"
    delt = gfxkit.DELT.from_bytes(data)
    assert delt.placement == (0, 1, 4, 3)
    assert delt.pixels.shape == (4, 5)
    expected = np.zeros((4, 5), bool)
    expected[1, 2:5] = True
    expected[3, 0:4] = True
    np.testing.assert_array_equal(delt.mask, expected)
    np.testing.assert_array_equal(delt.pixels[1, 2:5], [9, 8, 7])
    assert delt.to_bytes() == data
    # The stored pixels of the background colour tell the mask apart from the colours.
    assert (delt.pixels[3, 0:4] == 0).all() and delt.mask[3, 0:4].all()


def test_true_colour_arrays_show_the_pixels_of_a_24_bit_bmp() -> None:
    height, width = 3, 5
    y, x = np.mgrid[0:height, 0:width]
    rgb = np.stack([x * 40, y * 60, x + y], axis=2).astype(np.uint8)
    stride = (width * 3 + 3) & ~3
    rows = b"".join(rgb[r, :, ::-1].tobytes() + bytes(stride - width * 3) for r in range(height - 1, -1, -1))
    data = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0) + rows
    picture = gfxkit.open(data)
    assert picture.true_colour and picture.colours.shape == (height, width, 4)
    np.testing.assert_array_equal(picture.colours[..., :3], rgb)
    assert (picture.colours[..., 3] == 255).all()
    assert not picture.colours.flags.owndata
