"""Fixtures of the module's tests: the programs of the build run in a temporary folder to make
the files the module is held against, and small pictures and palettes made from numbers."""

import os
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

BUILD = Path(os.environ.get("GFXKIT_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
SOURCE = Path(os.environ.get("GFXKIT_SOURCE_DIR", Path(__file__).resolve().parents[2]))


class Programs:
    """The four programs run with --posix in one folder: run() returns (status, stdout, stderr)."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder

    def run(self, program: str, *args: str) -> tuple[int, str, str]:
        done = subprocess.run([str(BUILD / program), "--posix", *args], cwd=self.folder, capture_output=True,
                              text=True, timeout=60, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout, done.stderr

    def ok(self, program: str, *args: str) -> str:
        status, out, err = self.run(program, *args)
        assert status == 0, f"{program} {' '.join(args)}: {out}{err}"
        return out

    def path(self, name: str) -> Path:
        return self.folder / name

    def read(self, name: str) -> bytes:
        return (self.folder / name).read_bytes()

    def write(self, name: str, data) -> Path:
        path = self.folder / name
        path.write_bytes(data if isinstance(data, (bytes, bytearray)) else data.encode())
        return path

    def makefile(self, name: str, text: str) -> Path:
        """A makefile with CR LF line ends, as the programs' makefiles are written."""
        return self.write(name, text.replace("\n", "\r\n").encode())


@pytest.fixture
def programs(tmp_path: Path) -> Programs:
    for program in ("gfxpack", "gfxdump", "sprpack", "sprdump"):
        if not (BUILD / program).exists():
            pytest.fail(f"{BUILD / program} is not built")
    return Programs(tmp_path)


def pattern(height: int, width: int, seed: int = 0, zeros: bool = True) -> np.ndarray:
    """Indices that differ from pixel to pixel, with runs of colour 0 when zeros."""
    y, x = np.mgrid[0:height, 0:width]
    a = ((x * 7 + y * 13 + seed * 29) % 223 + 32).astype(np.uint8)
    if zeros:
        a[(x + y + seed) % 5 == 0] = 0
        a[(y % 7 == 3) & (x < width // 3)] = 0
    a[0, 0] = (seed * 11) % 256
    return a


def level_palette(seed: int = 0) -> np.ndarray:
    """A palette of 256 distinct colours of 6-bit values times 4, as a PAL stores them."""
    i = np.arange(256)
    rgb = np.stack([(i * 4 + seed) % 64, (i // 4 * 3 + seed * 5) % 64, (i // 16 + i * 7 + seed) % 64], axis=1)
    return (rgb * 4).astype(np.uint8)


def pal_bytes(palette: np.ndarray) -> bytes:
    return bytes((palette // 4).astype(np.uint8).reshape(-1))


def bmp_bytes(pixels: np.ndarray, palette: np.ndarray) -> bytes:
    """An 8-bit bottom-up BMP of the indices, as paint programs write them."""
    height, width = pixels.shape
    stride = (width + 3) & ~3
    rows = b"".join(bytes(pixels[y]) + bytes(stride - width) for y in range(height - 1, -1, -1))
    colours = b"".join(bytes((int(b), int(g), int(r), 0)) for r, g, b in palette)
    offset = 14 + 40 + len(colours)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 0, 0, 256, 0) + colours + rows)
