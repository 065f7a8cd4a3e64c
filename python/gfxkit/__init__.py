"""The graphics files of Dark Forces in numpy and Pillow.

gfxkit reads and writes every format the gfxkit library handles (BM walls, FME frames, WAX
sprites, DELT and ANIM pictures, FILM scripts, LFD and GOB archives, FNT and FONT fonts, palettes
with their colour cycles and colormaps, BMP, PCX and PNG pictures) with the library the programs
are built on: the same rules, the same bytes and the same messages.

    import gfxkit
    wall = gfxkit.open("ZASPIN.BM")          # a BM: frames, rate, transparency, compression
    wall.frames[0].pixels                    # numpy uint8 (height, width), rows from the top
    wall.to_pil(palette=gfxkit.open("SECBASE.PAL")).save("zaspin.png")
    gfxkit.BM.from_picture("wall.png", palette="SECBASE.PAL", transparent=True).save("WALL.BM")

Pixel arrays are views over the decoded picture (no copy); writing a kind back gives the bytes
the programs write, and a file read unchanged comes back byte for byte. Errors are gfxkit.Error
subclasses whose text is the programs' message; warnings() says where the game would misread a
file. docs/PYTHON.md has the whole API.
"""

from __future__ import annotations

import builtins
import os
import tempfile
import warnings
from collections.abc import Iterable, Iterator, Mapping, MutableMapping, Sequence
from dataclasses import dataclass, field
from typing import Any, Optional, Union

import numpy as np

from . import _gfxkit as _c

__all__ = [
    "ANIM", "BM", "BMFrame", "Cell", "Colormap", "DELT", "DamagedFileError", "Error", "FILM", "FME",
    "FNT", "FONT", "FilmBlock", "FilmRecord", "FontGlyph", "GOB", "GfxkitWarning", "LFD", "LfdMember",
    "GobMember", "LimitError", "PLT", "Palette", "PaletteCycle", "Picture", "ScriptError",
    "UnsupportedFormError", "WAX", "WaxEntry", "WaxFrame", "WaxSequence", "WriteError", "conversion_map",
    "default_palette", "file_type", "from_pil", "generate_cmp", "map_colours", "open", "remap",
    "shift_warnings", "DEFAULT_MAX_PIXELS", "OPAQUE", "TRANSPARENT", "PLAIN", "RLE", "ZERO_RUNS", "NONE",
    "PNG_AVAILABLE",
]

#: The most pixels a picture may have unless max_pixels= says otherwise (16384 x 16384, as in
#: the programs).
DEFAULT_MAX_PIXELS: int = _c.DEFAULT_MAX_PIXELS
#: Whether this build reads and writes PNG pictures.
PNG_AVAILABLE: bool = _c.PNG
#: A BM frame's transparency byte: opaque (gfxpack without /t) and transparent (/t). The game
#: looks at bit 3 (0x08) only.
OPAQUE = 0x36
TRANSPARENT = 0x3E
#: A single BM's compression: plain columns, runs of equal pixels (/c=1), runs of colour 0 (/c=2).
PLAIN, RLE, ZERO_RUNS = 0, 1, 2
#: An empty slot of a WAX entry or sequence.
NONE = -1

PathLike = Union[str, "os.PathLike[str]"]
Source = Union[PathLike, bytes, bytearray, memoryview]


# Errors ------------------------------------------------------------------------------------------

class Error(Exception):
    """A file gfxkit cannot read, or a value a format cannot hold.

    str(error) is the message the programs print ("Not a BM file", "Damaged GOB", "Low memory:
    16 Kb needed"); code names the library's error ("NotBm", "DamagedGob", "LowMemory"), None
    for a value an encoder refuses; partial holds what was decoded before the fault, or None.
    """

    def __init__(self, message: str, code: Optional[str] = None, partial: Any = None) -> None:
        super().__init__(message)
        self.message = message
        self.code = code
        self.partial = partial


class DamagedFileError(Error):
    """The bytes end early or contradict themselves: "Read fault", "Damaged cell", "Damaged GOB",
    "Font shorter than its glyphs", "Last colour below the first", "Colormap shorter than 8320
    bytes"."""


class UnsupportedFormError(Error):
    """Not a file of the kind asked for, or a form of it the suite does not read: "Not a BM
    file", "Not a FNT file", "Compressed BM not supported", "Not full pallette"."""


class LimitError(Error):
    """Beyond a limit: of the reading (max_pixels=, max_bytes=: "Low memory: 16 Kb needed",
    "Picture of 70000 pixels, more than 65536") or of the format's fields ("Picture wider than
    32511 pixels", "Too large for the size fields of the file")."""


class WriteError(Error, ValueError):
    """A value the format cannot hold: "More than 32 entries", "Invalid member name"."""


class ScriptError(Error):
    """A FILM script that does not compile: the message gfxpack prints after "Syntax: ", and
    line, the script's line it is on (1 is the length line)."""

    def __init__(self, message: str, line: int) -> None:
        super().__init__(message, "Syntax")
        self.line = line


class GfxkitWarning(UserWarning):
    """A fault a decoder went past, as the programs warn of it ("collumn length mismatch")."""


_DAMAGED = {"ReadFault", "DamagedCell", "OutOfBounds", "BadData", "UnexpectedEof", "DamagedGob", "DamagedPng",
            "DamagedLfd", "DamagedBmp", "DamagedAnim", "FntRange", "GlyphsCut", "PltRange", "CmpShort"}
_LIMITS = {"LowMemory", "TooLarge", "PictureTooBig", "TooWide", "TooTall", "SizeOverflow"}
_WRITE = {"BadMemberName"}


def _error(code: str, message: str, partial: Any = None) -> Error:
    if code in _DAMAGED:
        return DamagedFileError(message, code, partial)
    if code in _LIMITS:
        return LimitError(message, code, partial)
    if code in _WRITE:
        return WriteError(message, code, partial)
    return UnsupportedFormError(message, code, partial)


def _checked(outcome: tuple, make: Any = None) -> Any:
    """The value of a decoder's outcome, made into an object; raises its error (with what was
    decoded before it as partial) or warns of its warnings."""
    code, message, warning, count, value = outcome
    if code is not None:
        partial = None
        if make is not None:
            try:
                partial = make(value)
            except Exception:
                partial = None
        raise _error(code, message, partial)
    if count:
        warnings.warn(GfxkitWarning(warning if count == 1 else f"{warning} ({count} times)"), stacklevel=3)
    return make(value) if make is not None else value


def _encoded(result: tuple) -> bytes:
    fault, data = result
    if data is None:
        raise WriteError(fault)
    return data


def _encoded_result(result: tuple) -> bytes:
    code, message, data = result
    if code is not None:
        raise _error(code, message)
    return data


# Files -------------------------------------------------------------------------------------------

def _read_source(source: Source) -> tuple[Union[bytes, memoryview], str]:
    """The bytes of a path or of a buffer, and the extension of its name ("" for a buffer)."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return memoryview(source).cast("B") if not isinstance(source, bytes) else source, ""
    path = os.fspath(source)
    with builtins.open(path, "rb") as f:
        data = f.read()
    return data, os.path.splitext(path)[1]



def _write_file(path: PathLike, data: bytes) -> None:
    """data as the whole of the file path: written to a temporary beside it and renamed over it,
    so that a failed write leaves the old file (or none) and never part of the new one."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".", suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


class _File:
    """What every kind shares: to_bytes() is the file, save() writes it whole or not at all."""

    kind: str = ""

    def to_bytes(self) -> bytes:  # pragma: no cover - every kind has its own
        raise NotImplementedError

    def save(self, path: PathLike) -> None:
        """Writes the file (to_bytes()) to path through a temporary renamed over it: a value the
        format cannot hold raises before any file is made, and a failed write leaves no part of
        the new file."""
        _write_file(path, self.to_bytes())

    @classmethod
    def from_file(cls, path: PathLike, **options: Any) -> Any:
        """The file at path read as this kind (options as for from_bytes)."""
        data, _ = _read_source(path)
        return cls.from_bytes(data, **options)

    @classmethod
    def from_bytes(cls, data: Any, **options: Any) -> Any:  # pragma: no cover
        raise NotImplementedError


# Pixels and palettes -----------------------------------------------------------------------------

def _pixels(array: Any, what: str = "pixels") -> np.ndarray:
    """A (height, width) uint8 array of indices: integer arrays of values 0 to 255 are taken."""
    a = np.asarray(array)
    if a.dtype != np.uint8:
        if a.dtype.kind not in "iub" or (a.size and (a.min() < 0 or a.max() > 255)):
            raise ValueError(f"{what} must be uint8 indices 0 to 255")
        a = a.astype(np.uint8)
    if a.ndim != 2:
        raise ValueError(f"{what} must be a (height, width) array, not of shape {a.shape}")
    return a


def _palette_array(palette: Any) -> np.ndarray:
    """A (256, 3) uint8 array from a Palette, an array, a palette file's path or bytes."""
    if palette is None:
        return _c.default_palette()
    if isinstance(palette, Palette):
        return palette.colours
    if isinstance(palette, (str, os.PathLike, bytes, bytearray, memoryview)):
        return Palette.from_source(palette).colours
    a = np.asarray(palette)
    if a.shape == (768,):
        a = a.reshape(256, 3)
    if a.shape != (256, 3):
        raise ValueError(f"a palette is a (256, 3) array, not of shape {a.shape}")
    return a.astype(np.uint8, copy=False)


def default_palette() -> np.ndarray:
    """The built-in palette the programs show game pictures in without a palette, (256, 3)."""
    return _c.default_palette()


def file_type(source: Source, extension: str = "") -> str:
    """What a file holds, by its content (and its name's extension for the formats without a
    magic number): "BM", "FME", "WAX", "DELT", "ANIM", "FILM", "LFD", "GOB", "FNT", "FONT",
    "palette", "colormap", "picture" or "unknown"."""
    data, ext = _read_source(source)
    return _c.file_type(data, extension or ext)


def shift_warnings(xshift: int, yshift: int) -> list[str]:
    """The game keeps 16 bits of a sprite's shift: a warning's text for each of xshift, yshift
    outside -32768..32767, with where the game places it ("X shift -70000 outside
    -32768..32767, placed at -4464 by the game")."""
    return list(_c.shift_warnings(int(xshift), int(yshift)))


def map_colours(colours: Any, palette: Any, *, solid: bool = False, light: bool = False,
                transparent: int = 0, exclude_transparent: bool = False,
                background: Optional[int] = None) -> np.ndarray:
    """Maps true colour to a palette's indices with the suite's rules.

    colours is a uint8 array of shape (..., 3) or (..., 4) (red, green, blue[, alpha]); the
    result has its shape without the last axis. A pixel of alpha below 128 becomes transparent;
    any other the nearest allowed colour (the smallest sum of the component differences, a tie to
    the lowest index) other than transparent, so that no opaque pixel turns transparent. The
    allowed colours are 32 to 255, 0 unless solid, 1 to 23 with light, less background when
    exclude_transparent. The programs' rules: a BM or FME line (/s, /l): solid, light; a WAX cell
    PAL=0..3: solid / none / solid and light / light; a DELT or ANIM picture: light=True,
    exclude_transparent for /s, transparent and background the /0=# colour.
    """
    a = np.asarray(colours)
    if a.dtype != np.uint8 or a.ndim < 1 or a.shape[-1] not in (3, 4):
        raise ValueError("colours must be a uint8 array of shape (..., 3) or (..., 4)")
    target = _palette_array(palette)
    bg = transparent if background is None else background
    shape = a.shape[:-1]
    if a.ndim == 3 and a.shape[0] <= 0xFFFF and a.shape[1] <= 0xFFFF:
        out = _c.map_colours(a, target, solid, light, exclude_transparent, bg, transparent)
        return np.ascontiguousarray(out)
    flat = a.reshape(-1, a.shape[-1])
    out = np.empty(flat.shape[0], np.uint8)
    row = 0xFFFF
    for start in range(0, flat.shape[0], row * 256):
        piece = flat[start:start + row * 256]
        whole = piece.shape[0] // row * row
        if whole:
            out[start:start + whole] = _c.map_colours(piece[:whole].reshape(-1, row, a.shape[-1]), target, solid,
                                                      light, exclude_transparent, bg, transparent).reshape(-1)
        if whole < piece.shape[0]:
            rest = piece[whole:]
            out[start + whole:start + piece.shape[0]] = _c.map_colours(
                rest.reshape(1, -1, a.shape[-1]), target, solid, light, exclude_transparent, bg,
                transparent).reshape(-1)
    return out.reshape(shape)


def conversion_map(source: Any, target: Any, *, solid: bool = False, light: bool = False,
                   exclude_transparent: bool = False, background: int = 0) -> np.ndarray:
    """The index each of source's 256 colours gets in target, as gfxpack converts a picture
    with a palette (the same allowed colours as map_colours): a (256,) uint8 array."""
    return _c.conversion_map(_palette_array(source), _palette_array(target), solid, light, exclude_transparent,
                             background)


def remap(pixels: Any, source: Any, target: Any, *, solid: bool = False, light: bool = False,
          exclude_transparent: bool = False, background: int = 0) -> np.ndarray:
    """Indices in source's colours as indices in target's, as gfxpack converts a picture with
    a palette: a new (height, width) array."""
    return conversion_map(source, target, solid=solid, light=light, exclude_transparent=exclude_transparent,
                          background=background)[_pixels(pixels)]


# Pictures ----------------------------------------------------------------------------------------

class Picture(_File):
    """A BMP, PCX or PNG picture.

    pixels: (height, width) uint8 indices, rows from the top; palette: (256, 3) uint8; colours:
    for a true-colour picture (an RGB or grey PNG, a 16/24/32-bit BMP, a Pillow RGB image) its
    (height, width, 4) RGBA colours, whose indices wait for a palette (mapped()); else None.
    format: "bmp", "pcx" or "png", the format it was read in and is written in by default.
    """

    kind = "picture"

    def __init__(self, pixels: Any, palette: Any = None, colours: Optional[np.ndarray] = None,
                 format: str = "bmp") -> None:
        if pixels is None:
            pixels = np.zeros(np.asarray(colours).shape[:2], np.uint8)
        self.pixels = _pixels(pixels)
        self.palette = _palette_array(palette)
        self.colours = colours
        self.format = format

    @property
    def width(self) -> int:
        return int(self.pixels.shape[1])

    @property
    def height(self) -> int:
        return int(self.pixels.shape[0])

    @property
    def true_colour(self) -> bool:
        return self.colours is not None

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None) -> "Picture":
        """A picture by its content: PNG, BMP (every form) or PCX."""
        return _checked(_c.decode_picture(data, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "Picture":
        format, pixels, palette, colours = value
        return cls(pixels, palette, colours, format or "bmp")

    def to_bytes(self, format: Optional[str] = None) -> bytes:
        """The picture as the programs write pictures (8-bit, 256 colours): "bmp", "pcx" or
        "png", its own format by default. A true-colour picture must be mapped first."""
        if self.true_colour:
            raise WriteError("True color picture needs a game palette: map it first (mapped())")
        return _encoded(_c.encode_picture(_pixels(self.pixels), _palette_array(self.palette),
                                          (format or self.format).lower()))

    def save(self, path: PathLike, format: Optional[str] = None) -> None:
        """Writes the picture in format, or the one its extension names (.bmp, .pcx, .png), or
        its own."""
        ext = os.path.splitext(os.fspath(path))[1].lower().lstrip(".")
        _write_file(path, self.to_bytes(format or (ext if ext in ("bmp", "pcx", "png") else None)))

    def mapped(self, palette: Any, *, solid: bool = False, light: bool = False, transparent: int = 0,
               exclude_transparent: bool = False, background: Optional[int] = None) -> "Picture":
        """The picture in palette's colours, as gfxpack converts a picture named with a palette:
        true colour mapped (map_colours), indices remapped to the nearest allowed colour."""
        target = _palette_array(palette)
        bg = transparent if background is None else background
        if self.true_colour:
            pixels = map_colours(self.colours, target, solid=solid, light=light, transparent=transparent,
                                 exclude_transparent=exclude_transparent, background=bg)
        else:
            pixels = _c.remap(self.pixels, self.palette, target, solid, light, exclude_transparent, bg)
        return Picture(pixels, target, None, self.format)

    def to_pil(self) -> Any:
        """A Pillow image: "P" with the palette, or "RGBA" for a true-colour picture."""
        from PIL import Image
        if self.true_colour:
            return Image.fromarray(np.ascontiguousarray(self.colours), "RGBA")
        return _pil_of(self.pixels, self.palette)

    @classmethod
    def from_pil(cls, image: Any) -> "Picture":
        """A Pillow image as a picture: "P" keeps its indices and palette; every other mode is
        taken as true colour (converted to RGBA), to be mapped to a palette."""
        if image.mode == "P":
            palette = np.zeros(768, np.uint8)
            stored = image.getpalette() or []
            palette[:min(768, len(stored))] = stored[:768]
            return cls(np.asarray(image, dtype=np.uint8), palette.reshape(256, 3), None, "bmp")
        colours = np.asarray(image.convert("RGBA"), dtype=np.uint8)
        return cls(None, None, colours, "bmp")

    def __repr__(self) -> str:
        return f"<gfxkit.Picture {self.format} {self.width}x{self.height}{' true colour' if self.true_colour else ''}>"


def from_pil(image: Any) -> Picture:
    """A Pillow image as a Picture (Picture.from_pil)."""
    return Picture.from_pil(image)


def _pil_of(pixels: np.ndarray, palette: Any) -> Any:
    from PIL import Image
    image = Image.fromarray(np.ascontiguousarray(pixels), "P")
    image.putpalette(_palette_array(palette).tobytes())
    return image


def _bytes_limit(max_bytes: Optional[int]) -> int:
    return (1 << 64) - 1 if max_bytes is None else int(max_bytes)


class _Art:
    """Pixels from anything a picture comes in: a Picture, a Pillow image, an array of indices
    ((height, width)) or of true colour ((height, width, 3 or 4)), a game picture (its pixels),
    or a picture file's path or bytes."""

    def __init__(self, art: Any) -> None:
        self.pixels: Optional[np.ndarray] = None
        self.palette: Optional[np.ndarray] = None
        self.colours: Optional[np.ndarray] = None
        if isinstance(art, (str, os.PathLike, bytes, bytearray, memoryview)):
            art = Picture.from_bytes(_read_source(art)[0])
        if isinstance(art, Picture):
            self.pixels, self.palette, self.colours = art.pixels, art.palette, art.colours
        elif hasattr(art, "getpalette") and hasattr(art, "mode"):
            p = Picture.from_pil(art)
            self.pixels, self.palette, self.colours = p.pixels, p.palette, p.colours
        elif hasattr(art, "pixels"):
            self.pixels = _pixels(art.pixels)
        else:
            a = np.asarray(art)
            if a.ndim == 3:
                if a.dtype != np.uint8 or a.shape[2] not in (3, 4):
                    raise ValueError("true colour must be a uint8 (height, width, 3 or 4) array")
                self.colours = a
            else:
                self.pixels = _pixels(a)

    def indices(self, palette: Any, *, solid: bool = False, light: bool = False, transparent: int = 0,
                exclude_transparent: bool = False, background: Optional[int] = None) -> np.ndarray:
        """The indices as the programs convert the picture: to palette when one is given (true
        colour mapped, a palette picture remapped), else as they stand; true colour needs one."""
        bg = transparent if background is None else background
        if self.colours is not None:
            if palette is None:
                raise UnsupportedFormError("True color picture needs a game palette; give one with palette=",
                                           "TrueColour")
            return map_colours(self.colours, _palette_array(palette), solid=solid, light=light,
                               transparent=transparent, exclude_transparent=exclude_transparent, background=bg)
        assert self.pixels is not None
        if palette is None or self.palette is None:
            return self.pixels
        return _c.remap(self.pixels, self.palette, _palette_array(palette), solid, light, exclude_transparent, bg)


# BM ----------------------------------------------------------------------------------------------

@dataclass
class BMFrame:
    """A frame of a BM: pixels (height, width) and its header's transparency byte (OPAQUE 0x36,
    TRANSPARENT 0x3E, any other as stored; the game looks at bit 3)."""

    pixels: np.ndarray
    transparency: int = OPAQUE

    @property
    def transparent(self) -> bool:
        return bool(self.transparency & 0x08)

    @property
    def mask(self) -> np.ndarray:
        """Which pixels the game draws: all of an opaque frame, those not of colour 0 of a
        transparent one (bool (height, width))."""
        if self.transparent:
            return self.pixels != 0
        return np.ones(self.pixels.shape, bool)


class BM(_File):
    """A BM wall: one frame (multiple False; compression PLAIN, RLE or ZERO_RUNS), or the
    multiple form of several plain frames shown at frame_rate a second (0: a switch's states).
    negative_count: the count below 0 an empty multiple BM may store, else 0. second_size: a
    single BM's second (width, height), file offsets 8 to 11, when the file stores other values
    than the picture's size (a 2 x 2 BM of the game stores (0, 0); the game reads them only to
    tell the multiple form); None writes the picture's size there, as gfxpack does."""

    kind = "BM"

    def __init__(self, frames: Sequence[BMFrame] = (), *, multiple: bool = False, compression: int = PLAIN,
                 frame_rate: int = 0, negative_count: int = 0,
                 second_size: Optional[tuple[int, int]] = None) -> None:
        self.frames = list(frames)
        self.multiple = multiple
        self.compression = compression
        self.frame_rate = frame_rate
        self.negative_count = negative_count
        self.second_size = second_size

    @property
    def pixels(self) -> np.ndarray:
        """The first frame's pixels."""
        return self.frames[0].pixels

    @property
    def is_switch(self) -> bool:
        return self.multiple and self.frame_rate == 0

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None) -> "BM":
        """max_bytes bounds the pixels of all frames together (frames may share bytes)."""
        return _checked(_c.decode_bm(data, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "BM":
        bm = cls.__new__(cls)
        bm.multiple, bm.compression, bm.frame_rate, bm.negative_count, frames, bm.second_size = value
        bm.frames = [BMFrame(p, t) for p, t in frames]
        return bm

    def to_bytes(self) -> bytes:
        size = None if self.second_size is None else tuple(int(v) for v in self.second_size)
        return _encoded(_c.encode_bm(self.multiple, self.compression, self.frame_rate, self.negative_count,
                                     [(_pixels(f.pixels), f.transparency) for f in self.frames], size))

    @staticmethod
    def _byte(transparent: Union[bool, int]) -> int:
        if transparent is True:
            return TRANSPARENT
        if transparent is False:
            return OPAQUE
        if not 0 <= int(transparent) <= 255:
            raise ValueError("a transparency byte is 0 to 255")
        return int(transparent)

    @classmethod
    def from_picture(cls, picture: Any, *, palette: Any = None, transparent: Union[bool, int] = False,
                     compression: int = PLAIN, solid: bool = False, light: bool = False) -> "BM":
        """A single BM as gfxpack packs a picture: converted to palette when one is given (/s
        solid, /l light), transparent True (/t, 0x3E), False (0x36) or the byte (/t=#),
        compression PLAIN, RLE (/c=1) or ZERO_RUNS (/c=2)."""
        pixels = _Art(picture).indices(palette, solid=solid, light=light)
        return cls([BMFrame(pixels, cls._byte(transparent))], compression=compression)

    @classmethod
    def animated(cls, pictures: Iterable[Any], rate: int = 5, *, palette: Any = None,
                 transparent: Union[bool, int] = False, solid: bool = False, light: bool = False) -> "BM":
        """An animated BM (gfxpack's ANIMATED block) of the pictures at rate frames a second."""
        byte = cls._byte(transparent)
        frames = [BMFrame(_Art(p).indices(palette, solid=solid, light=light), byte) for p in pictures]
        return cls(frames, multiple=True, frame_rate=rate)

    @classmethod
    def switch(cls, pictures: Iterable[Any], **options: Any) -> "BM":
        """A switch (gfxpack's SWITCH block): its states, shown one at a time by the game."""
        return cls.animated(pictures, 0, **options)

    def to_pil(self, frame: int = 0, palette: Any = None) -> Any:
        """Frame frame as a Pillow "P" image, in palette (the built-in one by default)."""
        return _pil_of(self.frames[frame].pixels, palette)

    def __repr__(self) -> str:
        form = "switch" if self.is_switch else "animated" if self.multiple else "single"
        size = f" {self.pixels.shape[1]}x{self.pixels.shape[0]}" if self.frames else ""
        return f"<gfxkit.BM {form}{size} {len(self.frames)} frame(s)>"


# FME and cells -----------------------------------------------------------------------------------

class Cell:
    """A sprite cell (of a WAX, or an FME's): pixels and its compressed field (0 plain
    columns, any other coded, stored as it stands). Colour 0 is transparent."""

    def __init__(self, pixels: Any, compressed: int = 1) -> None:
        self.pixels = _pixels(pixels)
        self.compressed = compressed

    @classmethod
    def _of(cls, pixels: np.ndarray, compressed: int) -> "Cell":
        cell = cls.__new__(cls)
        cell.pixels, cell.compressed = pixels, compressed
        return cell

    @property
    def mask(self) -> np.ndarray:
        """The pixels the game draws: those not of colour 0."""
        return self.pixels != 0

    @classmethod
    def from_picture(cls, picture: Any, *, palette: Any = None, plain: bool = False, compressed: int = 1,
                     solid: bool = False, light: bool = False) -> "Cell":
        """A cell as sprpack packs one: converted to palette when one is given (the PAL= rules:
        0 solid, 1 neither, 2 solid and light, 3 light), plain (C=0) or coded."""
        return cls(_Art(picture).indices(palette, solid=solid, light=light), 0 if plain else compressed)

    def to_pil(self, palette: Any = None) -> Any:
        return _pil_of(self.pixels, palette)

    def __repr__(self) -> str:
        return f"<gfxkit.Cell {self.pixels.shape[1]}x{self.pixels.shape[0]} compressed={self.compressed}>"


class FME(_File):
    """An FME sprite frame: pixels, compressed (0 plain, else coded as stored), the shifts that
    place it (gfxpack's default -width // 2, -height) and flip (not 0: mirrored by the game;
    the pixels are as stored)."""

    kind = "FME"

    def __init__(self, pixels: Any, *, compressed: int = 1, xshift: Optional[int] = None,
                 yshift: Optional[int] = None, flip: int = 0) -> None:
        self.pixels = _pixels(pixels)
        self.compressed = compressed
        self.xshift = -(self.pixels.shape[1] // 2) if xshift is None else xshift
        self.yshift = -self.pixels.shape[0] if yshift is None else yshift
        self.flip = flip

    @property
    def cell(self) -> Cell:
        return Cell(self.pixels, self.compressed)

    @property
    def mask(self) -> np.ndarray:
        return self.pixels != 0

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None) -> "FME":
        return _checked(_c.decode_fme(data, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "FME":
        fme = cls.__new__(cls)
        fme.pixels, fme.compressed, fme.xshift, fme.yshift, fme.flip = value
        return fme

    def to_bytes(self) -> bytes:
        return _encoded(_c.encode_fme(_pixels(self.pixels), self.compressed, self.xshift, self.yshift, self.flip))

    def warnings(self) -> list[str]:
        """Where the game would misread the frame, a text each: a shift outside 16 bits
        (shift_warnings)."""
        return list(_c.fme_warnings(_pixels(self.pixels), self.compressed, self.xshift, self.yshift, self.flip))

    @classmethod
    def from_picture(cls, picture: Any, *, palette: Any = None, plain: bool = False, compressed: int = 1,
                     xshift: Optional[int] = None, yshift: Optional[int] = None, flip: int = 0,
                     solid: bool = False, light: bool = False) -> "FME":
        """An FME as gfxpack packs a picture (/f): converted to palette when one is given (/s,
        /l), plain (/u) or coded (compressed, /c=#), shifted by default as gfxpack does."""
        pixels = _Art(picture).indices(palette, solid=solid, light=light)
        return cls(pixels, compressed=0 if plain else compressed, xshift=xshift, yshift=yshift, flip=flip)

    def to_pil(self, palette: Any = None) -> Any:
        return _pil_of(self.pixels, palette)

    def __repr__(self) -> str:
        return f"<gfxkit.FME {self.pixels.shape[1]}x{self.pixels.shape[0]} at ({self.xshift}, {self.yshift})>"


# WAX ---------------------------------------------------------------------------------------------

def _slots(values: Iterable[int]) -> list[int]:
    slots = list(values)
    if len(slots) != 32:
        raise ValueError("a WAX entry or sequence has 32 slots")
    return slots


@dataclass
class WaxEntry:
    """A WAXES entry: world width and height (65536 = 1.0), frame rate, and the sequence
    (a number in WAX.seqs) shown for each of the 32 directions."""

    seqs: list[int]
    ww: int = 65536
    wh: int = 65536
    fr: int = 8


@dataclass
class WaxSequence:
    """Up to 32 frames shown one after another: numbers in WAX.frames, NONE for an empty slot."""

    frames: list[int] = field(default_factory=lambda: [NONE] * 32)


@dataclass
class WaxFrame:
    """A cell (a number in WAX.cells) placed at (x, y), mirrored by the game when flip is not 0."""

    cell: int
    x: int = 0
    y: int = 0
    flip: int = 0


class WAX(_File):
    """A WAX sprite: four lists whose records refer to each other by number, so that a record
    used several times (a cell two frames place, a sequence seen from several directions) is one
    record. Lists are in the order the file first refers to their records, as sprdump numbers
    them; to_bytes() writes sprpack's layout."""

    kind = "WAX"

    def __init__(self, entries: Sequence[WaxEntry] = (), seqs: Sequence[WaxSequence] = (),
                 frames: Sequence[WaxFrame] = (), cells: Sequence[Cell] = ()) -> None:
        self.entries = list(entries)
        self.seqs = list(seqs)
        self.frames = list(frames)
        self.cells = list(cells)

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None) -> "WAX":
        """max_bytes bounds the pixels of all cells together."""
        return _checked(_c.decode_wax(data, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "WAX":
        entries, seqs, frames, cells = value
        return cls([WaxEntry(list(s), ww, wh, fr) for ww, wh, fr, s in entries],
                   [WaxSequence(list(f)) for f in seqs],
                   [WaxFrame(cell, x, y, flip) for x, y, flip, cell in frames],
                   [Cell._of(p, c) for p, c in cells])

    def _lists(self) -> tuple:
        return ([(e.ww, e.wh, e.fr, _slots(e.seqs)) for e in self.entries],
                [_slots(s.frames) for s in self.seqs],
                [(f.x, f.y, f.flip, f.cell) for f in self.frames],
                [(_pixels(c.pixels), c.compressed) for c in self.cells])

    def to_bytes(self) -> bytes:
        return _encoded(_c.encode_wax(*self._lists()))

    def warnings(self) -> list[str]:
        """Where the game would misread the sprite, a text each: a frame's shift outside 16 bits,
        the text starting with the frame's number ("Frame 3: X shift ...")."""
        return list(_c.wax_warnings(*self._lists()))

    @classmethod
    def from_cells(cls, cells: Sequence[Cell], *, rate: int = 8, ww: int = 65536, wh: int = 65536) -> "WAX":
        """A WAX of one entry whose one sequence shows the cells in turn (at most 32) from every
        direction, each placed as sprpack places a frame without x= and y= (-width // 2,
        -height)."""
        cells = list(cells)
        if len(cells) > 32:
            raise WriteError("A sequence holds at most 32 frames")
        frames = [WaxFrame(i, -(c.pixels.shape[1] // 2), -c.pixels.shape[0]) for i, c in enumerate(cells)]
        seq = WaxSequence(list(range(len(frames))) + [NONE] * (32 - len(frames)))
        return cls([WaxEntry([0] * 32, ww, wh, rate)], [seq], frames, cells)

    def sequence_cells(self, entry: int = 0, direction: int = 0) -> list[tuple[WaxFrame, Cell]]:
        """The frames entry shows from direction, in order, with their cells."""
        seq = self.seqs[self.entries[entry].seqs[direction]]
        return [(self.frames[f], self.cells[self.frames[f].cell]) for f in seq.frames if f != NONE]

    def __repr__(self) -> str:
        return (f"<gfxkit.WAX {len(self.entries)} entries, {len(self.seqs)} sequences, "
                f"{len(self.frames)} frames, {len(self.cells)} cells>")


# DELT and ANIM -----------------------------------------------------------------------------------

class DELT(_File):
    """A DELT picture: pixels of the header's rectangle from (0, 0) to (right, bottom), the
    pixels no record stores of the background colour; placement (left, top, right, bottom),
    inclusive, or None to take the stored pixels' rectangle, as gfxpack does; stored: 1 where a
    record stores the pixel ((height, width) uint8), or None to store every pixel not of the
    background colour, as gfxpack does."""

    kind = "DELT"

    def __init__(self, pixels: Any, *, placement: Optional[tuple[int, int, int, int]] = None,
                 background: int = 0, stored: Optional[np.ndarray] = None) -> None:
        self.pixels = _pixels(pixels)
        self.placement = None if placement is None else tuple(int(v) for v in placement)
        self.background = background
        self.stored = stored

    @property
    def mask(self) -> np.ndarray:
        """The stored pixels (bool (height, width))."""
        if self.stored is None:
            return self.pixels != self.background
        return np.asarray(self.stored) != 0

    @classmethod
    def from_bytes(cls, data: Any, *, background: int = 0, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None) -> "DELT":
        """background: the colour of the pixels no record stores (the programs' /0=#)."""
        return _checked(_c.decode_delt(data, background, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "DELT":
        pixels, placement, background, stored = value
        return cls(pixels, placement=placement, background=background, stored=stored if stored.size else None)

    def _fields(self) -> tuple:
        stored = None if self.stored is None else _pixels(self.stored, "stored")
        return (_pixels(self.pixels), self.placement, self.background, stored)

    def to_bytes(self) -> bytes:
        return _encoded_result(_c.encode_delt(*self._fields()))

    @classmethod
    def from_picture(cls, picture: Any, *, palette: Any = None, background: int = 0,
                     solid: bool = False) -> "DELT":
        """A DELT as gfxpack packs a picture (/d): converted to palette with the LFD rules (the
        colours 1 to 23 allowed, /s keeps every pixel off the background colour, alpha below 128
        becomes it), every pixel not of the background colour stored."""
        pixels = _Art(picture).indices(palette, light=True, exclude_transparent=solid, transparent=background,
                                       background=background)
        return cls(pixels, background=background)

    def to_pil(self, palette: Any = None) -> Any:
        return _pil_of(self.pixels, palette)

    def __repr__(self) -> str:
        return f"<gfxkit.DELT {self.pixels.shape[1]}x{self.pixels.shape[0]} placement={self.placement}>"


class ANIM(_File):
    """An ANIM: its members in order, each a DELT."""

    kind = "ANIM"

    def __init__(self, members: Sequence[DELT] = ()) -> None:
        self.members = list(members)

    @classmethod
    def from_bytes(cls, data: Any, *, background: int = 0, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None) -> "ANIM":
        return _checked(_c.decode_anim(data, background, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: list) -> "ANIM":
        return cls([DELT._of(m) for m in value])

    def to_bytes(self) -> bytes:
        return _encoded_result(_c.encode_anim([m._fields() for m in self.members]))

    @classmethod
    def from_pictures(cls, pictures: Iterable[Any], *, palette: Any = None, background: int = 0,
                      solid: bool = False) -> "ANIM":
        """An ANIM as gfxpack's ANIM block packs the pictures: one DELT each."""
        return cls([DELT.from_picture(p, palette=palette, background=background, solid=solid) for p in pictures])

    def __repr__(self) -> str:
        return f"<gfxkit.ANIM {len(self.members)} member(s)>"


# FILM --------------------------------------------------------------------------------------------

@dataclass
class FilmRecord:
    """A command: its opcode and 16-bit parameters, or, for a record of byte parameters (an odd
    size), data, its bytes as stored."""

    opcode: int
    params: list[int] = field(default_factory=list)
    data: Optional[bytes] = None


@dataclass
class FilmBlock:
    """A block of a FILM: the resource's type (VIEW, DELT, ANIM, CUST, PLTT, VOIC) and name,
    its code, and its records."""

    type: str
    name: str
    code: int
    records: list[FilmRecord] = field(default_factory=list)


class FILM(_File):
    """A FILM cut-scene script as records: version, length in tenths of a second, blocks, the END
    block's type and name. complete is False for a FILM cut short (read as far as it went)."""

    kind = "FILM"

    def __init__(self, blocks: Sequence[FilmBlock] = (), *, length: int = 0, version: int = 4,
                 end_type: str = "END", end_name: str = "UNTITLED", complete: bool = True) -> None:
        self.blocks = list(blocks)
        self.length = length
        self.version = version
        self.end_type = end_type
        self.end_name = end_name
        self.complete = complete

    @classmethod
    def from_bytes(cls, data: Any, **_: Any) -> "FILM":
        return _checked(_c.decode_film(data), cls._of)

    @classmethod
    def _of(cls, d: dict) -> "FILM":
        blocks = [FilmBlock(t, n, code, [FilmRecord(op, list(p), data) for op, p, data in records])
                  for t, n, code, records in d["blocks"]]
        film = cls(blocks, length=d["length"], version=d["version"], end_type=d["end_type"],
                   end_name=d["end_name"], complete=d["have_end"])
        film._header = d["have_header"]
        return film

    def _dict(self) -> dict:
        return {"version": self.version, "length": self.length, "end_type": self.end_type,
                "end_name": self.end_name, "have_header": getattr(self, "_header", True), "have_end": self.complete,
                "blocks": [(b.type, b.name, b.code, [(r.opcode, list(r.params), r.data) for r in b.records])
                           for b in self.blocks]}

    def to_bytes(self) -> bytes:
        return _encoded_result(_c.encode_film(self._dict()))

    def script_lines(self) -> list[str]:
        """The script form, line by line, as gfxdump writes it into its makefile's FILM block."""
        return list(_c.film_script_lines(self._dict()))

    def script(self) -> str:
        """The script form as one text (script_lines() joined by line ends)."""
        return "\n".join(self.script_lines()) + "\n"

    @classmethod
    def compile(cls, text: str, seed: int = 0) -> "FILM":
        """A FILM compiled from its script form, as gfxpack's makefile FILM block compiles it:
        the length line, then the blocks, up to an empty line or the >END line. Random words
        draw from seed. A script that does not compile raises ScriptError with gfxpack's
        message and its line."""
        message, line, d, _, _ = _c.compile_film(text, seed)
        if message is not None:
            raise ScriptError(message, line)
        return cls._of(d)

    def __repr__(self) -> str:
        return f"<gfxkit.FILM {self.length / 10:g} s, {len(self.blocks)} block(s)>"


# FNT and FONT fonts ------------------------------------------------------------------------------

def _character(character: Union[str, int]) -> int:
    return ord(character) if isinstance(character, str) else int(character)


class FNT(_File):
    """A FNT, a font the game draws in the world (the HUD, the map's numbers).

    glyphs: one (height, width) uint8 array for each character from first to last, in the
    built-in palette's indices (colour 0 see-through), widths 0 to 255; height: the rows of
    every glyph; spacing: the pixels left after each glyph; blank_advance: the advance of a blank
    and of every character up to 32; line_extra: the height a line of text takes beyond the
    glyphs'; version (0x15), unused (the header's last 22 bytes) and trailing (the bytes after
    the last glyph) as stored. last is first + len(glyphs) - 1 unless given.
    """

    kind = "FNT"

    def __init__(self, glyphs: Sequence[Any] = (), *, first: int = 0, last: Optional[int] = None,
                 height: Optional[int] = None, spacing: int = 0, blank_advance: int = 0, line_extra: int = 0,
                 version: int = 0x15, unused: bytes = bytes(22), trailing: bytes = b"") -> None:
        self.glyphs = [_pixels(g, "a glyph") for g in glyphs]
        self.first = first
        self.last = max(first + len(self.glyphs) - 1, 0) if last is None else last
        self.height = (self.glyphs[0].shape[0] if self.glyphs else 0) if height is None else height
        self.spacing = spacing
        self.blank_advance = blank_advance
        self.line_extra = line_extra
        self.version = version
        self.unused = bytes(unused)
        self.trailing = bytes(trailing)

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None, **_: Any) -> "FNT":
        """max_bytes bounds the pixels of all glyphs together."""
        return _checked(_c.decode_fnt(data, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "FNT":
        fnt = cls.__new__(cls)
        (fnt.version, fnt.height, fnt.spacing, fnt.blank_advance, fnt.line_extra, fnt.first, fnt.last, fnt.unused,
         glyphs, fnt.trailing) = value
        fnt.glyphs = list(glyphs)
        return fnt

    def _fields(self) -> tuple:
        header = (self.version, self.height, self.spacing, self.blank_advance, self.line_extra, self.first, self.last)
        return (tuple(int(v) for v in header), bytes(self.unused), [_pixels(g, "a glyph") for g in self.glyphs],
                bytes(self.trailing))

    def to_bytes(self) -> bytes:
        return _encoded(_c.encode_fnt(*self._fields()))

    def glyph(self, character: Union[str, int]) -> np.ndarray:
        """The glyph of a character (a one-character string or its code)."""
        code = _character(character)
        if not self.first <= code < self.first + len(self.glyphs):
            raise KeyError(character)
        return self.glyphs[code - self.first]

    def warnings(self) -> list[str]:
        """Where the game would misread the font, a text each: a last character below the first."""
        return list(_c.fnt_warnings(*self._fields()))

    def __repr__(self) -> str:
        return f"<gfxkit.FNT {self.first}..{self.last}, {self.height} rows>"


@dataclass(eq=False)
class FontGlyph:
    """A FONT's glyph: advance, the byte the game moves on by plus 1 pixels, and pixels, the
    font's (height, width) of 0 (clear) and 1 (set; any value other than 0 is written set)."""

    advance: int
    pixels: np.ndarray

    @classmethod
    def from_picture(cls, picture: Any, advance: int) -> "FontGlyph":
        """A glyph of any picture (as _Art takes it): colour 0 clear and any other set; a
        true-colour picture's pixels clear where black or less than half opaque."""
        art = _Art(picture)
        return cls(advance, _c.two_colour(art.colours if art.colours is not None else art.pixels))


class FONT(_File):
    """A FONT, a font of the menus and cut scenes (an LFD member of type FONT).

    glyphs: a FontGlyph for each character from first on; width and height: of every glyph
    (taken from the first glyph unless given); baseline and colour_flag as stored (the game does
    not read them); trailing, the bytes after the last glyph. Rows are (width + 7) // 8 bytes,
    bit 7 the leftmost pixel.
    """

    kind = "FONT"

    def __init__(self, glyphs: Sequence[FontGlyph] = (), *, first: int = 0, width: Optional[int] = None,
                 height: Optional[int] = None, baseline: int = 0, colour_flag: int = 0,
                 trailing: bytes = b"") -> None:
        self.glyphs = list(glyphs)
        shape = np.asarray(self.glyphs[0].pixels).shape if self.glyphs else (0, 8)
        self.first = first
        self.width = int(shape[1]) if width is None else width
        self.height = int(shape[0]) if height is None else height
        self.baseline = baseline
        self.colour_flag = colour_flag
        self.trailing = bytes(trailing)

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None, **_: Any) -> "FONT":
        """max_bytes bounds the pixels of all glyphs together."""
        return _checked(_c.decode_font(data, _bytes_limit(max_bytes), max_pixels), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "FONT":
        font = cls.__new__(cls)
        font.first, font.width, font.height, font.baseline, font.colour_flag, glyphs, font.trailing = value
        font.glyphs = [FontGlyph(advance, pixels) for advance, pixels in glyphs]
        return font

    def _fields(self) -> tuple:
        header = (self.first, self.width, self.height, self.baseline, self.colour_flag)
        return (tuple(int(v) for v in header), [(int(g.advance), _pixels(g.pixels, "a glyph")) for g in self.glyphs],
                bytes(self.trailing))

    def to_bytes(self) -> bytes:
        return _encoded(_c.encode_font(*self._fields()))

    def glyph(self, character: Union[str, int]) -> FontGlyph:
        """The glyph of a character (a one-character string or its code)."""
        code = _character(character)
        if not self.first <= code < self.first + len(self.glyphs):
            raise KeyError(character)
        return self.glyphs[code - self.first]

    def warnings(self) -> list[str]:
        """Where the game would misread the font, a text each: glyphs higher than 22 rows, a width
        that is not a multiple of 8, characters past 255."""
        return list(_c.font_warnings(*self._fields()))

    def __repr__(self) -> str:
        return f"<gfxkit.FONT {len(self.glyphs)} glyph(s) of {self.width}x{self.height} from {self.first}>"


# Palettes and colormaps --------------------------------------------------------------------------

class Palette(_File):
    """A palette file: form ("PAL", "PLT", "ACT", "JASC" or "GIMP") and colours, (256, 3) uint8
    of 8-bit values (a PAL's 6-bit values times 4)."""

    kind = "palette"

    def __init__(self, colours: Any = None, form: str = "PAL") -> None:
        self.colours = _palette_array(colours).copy() if colours is not None else default_palette()
        self.form = form

    @classmethod
    def from_bytes(cls, data: Any, *, plt: bool = False, partial: bool = False, base: Any = None,
                   **_: Any) -> "Palette":
        """A palette by the programs' rules: JASC-PAL and GIMP text by their first line; a
        binary file is a PLT when plt (its name says so), an ACT when it is 768 or 772 bytes
        with a value above 63, else a PAL. A PLT of part of the range 0..255 is refused ("Not
        full pallette", as gfxpack) unless partial (read over base, with a warning, as
        gfxdump)."""
        return _checked(_c.decode_palette(data, plt, partial, _palette_array(base)), cls._of)

    @classmethod
    def from_source(cls, source: Source) -> "Palette":
        data, ext = _read_source(source)
        return cls.from_bytes(data, plt=ext.lower() == ".plt")

    @classmethod
    def _of(cls, value: tuple) -> "Palette":
        form, colours = value
        p = cls.__new__(cls)
        p.colours, p.form = colours, form
        return p

    def to_bytes(self, form: Optional[str] = None) -> bytes:
        """The palette in form (its own by default), as gfxdump writes palettes."""
        return _c.encode_palette((form or self.form).upper(), _palette_array(self.colours))

    def save(self, path: PathLike, form: Optional[str] = None) -> None:
        _write_file(path, self.to_bytes(form))

    def swatch(self) -> Picture:
        """The palette as gfxdump's swatch: 16 x 16 squares of 8 pixels, colour i at row i // 16."""
        index = np.arange(256, dtype=np.uint8).reshape(16, 16)
        return Picture(np.kron(index, np.ones((8, 8), np.uint8)), self.colours)

    def __array__(self, dtype: Any = None) -> np.ndarray:
        return self.colours if dtype is None else self.colours.astype(dtype)

    def __repr__(self) -> str:
        return f"<gfxkit.Palette {self.form}>"


@dataclass
class PaletteCycle:
    """A PLT's colour cycle: the colours low to high turned round, rate (the game turns them
    4915 / rate times a second or so; 0 crashes it)."""

    rate: int
    low: int
    high: int


class PLT(Palette):
    """A PLT whole (a cut scene's or a menu's palette, an LFD's PLTT): first and last, the range
    it stores; colours (256, 3), the entries first..last as stored and the others black; cycles,
    its colour cycles (PaletteCycle); has_count, whether the file has its count byte (a PLT the
    suite wrote before it had one has none, and no cycles); trailing, the bytes after the cycles.
    to_bytes() writes it back byte for byte; to_bytes(form) gives its colours in another form."""

    kind = "palette"

    def __init__(self, colours: Any = None, *, first: int = 0, last: int = 255,
                 cycles: Iterable[PaletteCycle] = (), has_count: bool = True, trailing: bytes = b"") -> None:
        super().__init__(colours, "PLT")
        self.first = first
        self.last = last
        self.cycles = list(cycles)
        self.has_count = has_count
        self.trailing = bytes(trailing)

    @classmethod
    def from_bytes(cls, data: Any, **_: Any) -> "PLT":
        """The PLT in data, any range: "Last colour below the first" for a last index below the
        first, "Read fault" when the colours or cycles it announces are not all there."""
        return _checked(_c.decode_plt(data), cls._of)

    @classmethod
    def _of(cls, value: tuple) -> "PLT":
        first, last, colours, has_count, cycles, trailing = value
        plt = cls.__new__(cls)
        plt.colours, plt.form = colours, "PLT"
        plt.first, plt.last, plt.has_count, plt.trailing = first, last, has_count, trailing
        plt.cycles = [PaletteCycle(*c) for c in cycles]
        return plt

    def _fields(self) -> tuple:
        return (int(self.first), int(self.last), _palette_array(self.colours), bool(self.has_count),
                [(int(c.rate), int(c.low), int(c.high)) for c in self.cycles], bytes(self.trailing))

    def to_bytes(self, form: Optional[str] = None) -> bytes:
        """The PLT whole (form None or "PLT"), else its colours in form, as gfxdump writes palettes."""
        if form is None or form.upper() == "PLT":
            return _encoded(_c.encode_plt(*self._fields()))
        return super().to_bytes(form)

    def warnings(self, menu: bool = False) -> list[str]:
        """Where the game would misread the PLT, a text each: a cycle of rate 0, cycles past the
        fourth; with menu (a palette of a menu's LFD), a first index other than 0."""
        return list(_c.plt_warnings(*self._fields(), bool(menu)))

    def __repr__(self) -> str:
        return f"<gfxkit.PLT {self.first}..{self.last}, {len(self.cycles)} cycle(s)>"


_RAMP = 128


class Colormap(_File):
    """A colormap (.cmp): tables (32, 256) uint8, tables[level][index] the index the game shows
    at that light level (31 the brightest, which the game draws as the raw colours), and
    trailing, the bytes after the tables. A level's CMP whole is 8320 bytes: the tables and the
    light ramp, ramp (128,) uint8, the first 128 trailing bytes (how much of the player's light
    is lost with depth); ramp is None for a colormap of fewer bytes, and setting one puts it
    after the tables in place of any bytes there."""

    kind = "colormap"

    def __init__(self, tables: Any, trailing: bytes = b"") -> None:
        self.tables = np.asarray(tables, dtype=np.uint8)
        self.trailing = trailing

    @property
    def trailing(self) -> bytes:
        return self._rest if self._ramp is None else self._ramp.tobytes() + self._rest

    @trailing.setter
    def trailing(self, value: bytes) -> None:
        value = bytes(value)
        if len(value) < _RAMP:
            self._ramp, self._rest = None, value
        else:
            self._ramp, self._rest = np.frombuffer(value, np.uint8, _RAMP).copy(), value[_RAMP:]

    @property
    def ramp(self) -> Optional[np.ndarray]:
        return self._ramp

    @ramp.setter
    def ramp(self, value: Any) -> None:
        if value is None:
            self._ramp, self._rest = None, b""
            return
        ramp = _pixels(np.asarray(value).reshape(1, -1), "a light ramp").reshape(-1)
        if ramp.shape != (_RAMP,):
            raise ValueError(f"a light ramp is {_RAMP} values")
        if self._ramp is None:
            self._rest = b""
        self._ramp = ramp

    @property
    def whole(self) -> bool:
        """Whether the colormap is a whole CMP (it has its light ramp)."""
        return self._ramp is not None

    @classmethod
    def from_bytes(cls, data: Any, *, whole: bool = False, **_: Any) -> "Colormap":
        """The colormap in data: its 32 tables, refused when shorter than 8192 bytes; with whole,
        a whole CMP, refused when shorter than 8320 ("Colormap shorter than 8320 bytes")."""
        if whole:
            return _checked(_c.decode_cmp(data), cls._of)
        message, tables, trailing = _c.decode_colormap(data)
        if message is not None:
            raise DamagedFileError(message, "ReadFault")
        return cls(tables, trailing)

    @classmethod
    def _of(cls, value: tuple) -> "Colormap":
        tables, ramp, rest = value
        cmp = cls.__new__(cls)
        cmp.tables, cmp._ramp, cmp._rest = tables, ramp, rest
        return cmp

    @classmethod
    def generate(cls, palette: Any, model: Any = None) -> "Colormap":
        """The colormap of a level palette, made as the library makes one (generate_cmp)."""
        return generate_cmp(palette, model)

    def to_bytes(self) -> bytes:
        return _c.encode_colormap(self.tables, self.trailing)

    def warnings(self) -> list[str]:
        """Where the game would misread the CMP, a text each: a table 0 to 30 that shows a colour
        other than 24 to 31 as one of them (which the HUD rewrites), a light ramp that goes down.
        A colormap without its ramp raises DamagedFileError ("Colormap shorter than 8320 bytes")."""
        return list(_checked(_c.cmp_warnings(self.to_bytes())))

    def __repr__(self) -> str:
        return f"<gfxkit.Colormap 32 levels, {len(self.trailing)} trailing bytes>"


def generate_cmp(palette: Any, model: Any = None) -> Colormap:
    """The whole CMP (8320 bytes) of a level palette, as the library makes one: table 31 maps
    every colour to itself; in table L below 31 colour C goes to the colour nearest to C's scaled
    by L / 31 (nearest by the largest component difference, a tie to the lower index), never to
    one of 24 to 31 nor to 0 unless C is 0. With a model CMP (a Colormap, or a CMP's path or
    bytes: the game's DEFAULT.CMP), colours 0 to 31 of tables 0 to 30 are the model's, and so is
    the light ramp; without one the ramp is steady from 0 up (entry i holds i // 4)."""
    colours = _palette_array(palette)
    data = None
    if isinstance(model, Colormap):
        data = model.to_bytes()
    elif model is not None:
        data = _read_source(model)[0]
    return _checked(_c.generate_cmp(colours, data), Colormap._of)


# Archives ----------------------------------------------------------------------------------------

Member = Any


def _member_bytes(value: Any) -> bytes:
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    return value.to_bytes()


@dataclass(frozen=True)
class GobMember:
    """A GOB member's directory entry: name as stored, offset and size in the archive."""

    name: str
    offset: int
    size: int


@dataclass(frozen=True)
class LfdMember:
    """An LFD member as its entry gives it: type, name, size and where its bytes start."""

    type: str
    name: str
    size: int
    offset: int

    @property
    def key(self) -> str:
        return f"{self.name}.{self.type}"


_LFD_TYPES = {"DELT": ".dlt", "ANIM": ".anm", "FILM": ".flm", "PLTT": ".plt", "FONT": ".fon"}


class _FileBytes:
    """An archive's open file, read a member at a time where its directory places it."""

    def __init__(self, path: PathLike) -> None:
        self.file = builtins.open(path, "rb", buffering=0)

    def read(self, offset: int, size: int) -> bytes:
        parts, got = [], 0
        while got < size:
            part = os.pread(self.file.fileno(), size - got, offset + got)
            if not part:
                break
            parts.append(part)
            got += len(part)
        return parts[0] if len(parts) == 1 else b"".join(parts)

    def close(self) -> None:
        self.file.close()


class _Archive(_File, MutableMapping):
    """Members by name, found without regard to case, each decoded when it is first asked for
    (gfxkit.open's rules, the extension from its name) and kept; raw() gives its bytes. Members
    are written back in order as their bytes, unless a value was assigned: to keep an edit of a
    decoded member, assign it back. Of two members of one name, the first is the one found, and
    both are written back. An archive opened from a file reads its members' bytes from the file
    when they are asked for (and keeps it open until close(), or the end of a with block)."""

    def __init__(self) -> None:
        self._data: Any = b""
        self._file: Optional[_FileBytes] = None
        # In order: [key, offset, size, assigned value or None, decoded value or None].
        self._slots: list[list[Any]] = []
        self._index: dict[str, int] = {}  # folded key -> the first slot of that key
        self._options: dict[str, Any] = {}

    @staticmethod
    def _fold(key: str) -> str:
        return key.upper()

    def _add(self, key: str, offset: int, size: int, value: Any = None) -> None:
        self._index.setdefault(self._fold(key), len(self._slots))
        self._slots.append([key, offset, size, value, None])

    def _slot(self, key: str) -> list[Any]:
        at = self._index.get(self._fold(key)) if isinstance(key, str) else None
        if at is None:
            raise KeyError(key)
        return self._slots[at]

    def _stored(self, slot: list[Any]) -> Any:
        if self._file is not None:
            return self._file.read(slot[1], slot[2])
        return memoryview(self._data)[slot[1]:slot[1] + slot[2]]

    def close(self) -> None:
        """Closes the archive's file; members not yet read can no longer be."""
        if self._file is not None:
            self._file.close()

    def __enter__(self) -> Any:
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __len__(self) -> int:
        return len(self._slots)

    def __iter__(self) -> Iterator[str]:
        return iter([slot[0] for slot in self._slots])

    def __contains__(self, key: object) -> bool:
        return isinstance(key, str) and self._fold(key) in self._index

    def raw(self, key: str) -> bytes:
        """The member's bytes: as stored, or those of the value assigned to it."""
        return self._bytes_of(self._slot(key))

    def _bytes_of(self, slot: list[Any]) -> bytes:
        if slot[3] is not None:
            return _member_bytes(slot[3])
        data = self._stored(slot)
        if len(data) != slot[2]:
            raise DamagedFileError("Read fault", "ReadFault")
        return bytes(data)

    def __getitem__(self, key: str) -> Member:
        slot = self._slot(key)
        if slot[3] is not None:
            return slot[3]
        if slot[4] is None:
            data = self._stored(slot)
            if len(data) != slot[2]:
                raise DamagedFileError("Read fault", "ReadFault")
            slot[4] = self._decode(slot[0], data)
        return slot[4]

    def __setitem__(self, key: str, value: Any) -> None:
        if value is None:
            raise ValueError("a member is bytes or a file of some kind, not None")
        self._check_key(key)
        if key in self:
            slot = self._slot(key)
            slot[3], slot[4] = value, None
        else:
            self._add(key, 0, 0, value)

    def __delitem__(self, key: str) -> None:
        slot = self._slot(key)
        self._slots.remove(slot)
        self._index = {}
        for i, s in enumerate(self._slots):
            self._index.setdefault(self._fold(s[0]), i)

    def _check_key(self, key: str) -> None:
        pass

    def _decode(self, key: str, data: Any) -> Member:  # pragma: no cover - each archive has its own
        raise NotImplementedError

    def _members(self) -> list[tuple[str, bytes]]:
        return [(slot[0], self._bytes_of(slot)) for slot in self._slots]


class GOB(_Archive):
    """A GOB archive: a mapping of member names to members, found without regard to case as
    the game finds them, each decoded when first asked for (a BM, a WAX, a palette..., bytes for
    a member of no kind gfxkit reads). to_bytes() writes the game's layout, as gfxpack's GOB
    block does: a GOB gfxpack wrote comes back byte for byte. magic_byte is the byte after "GOB"
    (0x0A; the game checks only "GOB", and some files store another), written back as read."""

    kind = "GOB"

    def __init__(self) -> None:
        super().__init__()
        self.magic_byte = 0x0A

    @classmethod
    def from_bytes(cls, data: Any, *, max_pixels: int = DEFAULT_MAX_PIXELS, max_bytes: Optional[int] = None,
                   **_: Any) -> "GOB":
        """The limits apply to each member when it is decoded."""
        gob = cls()
        gob._data = data
        gob._options = {"max_pixels": max_pixels, "max_bytes": max_bytes}
        members, gob.magic_byte = _checked(_c.gob_members(data))
        for name, offset, size in members:
            gob._add(name, offset, size)
        return gob

    @classmethod
    def from_file(cls, path: PathLike, *, max_pixels: int = DEFAULT_MAX_PIXELS, max_bytes: Optional[int] = None,
                  **_: Any) -> "GOB":
        """The GOB at path: its directory read now, each member's bytes when it is asked for."""
        gob = cls()
        gob._file = _FileBytes(path)
        gob._options = {"max_pixels": max_pixels, "max_bytes": max_bytes}
        try:
            members, gob.magic_byte = _checked(_c.gob_members_in_file(gob._file.file.fileno()))
            for name, offset, size in members:
                gob._add(name, offset, size)
        except BaseException:
            gob.close()
            raise
        return gob

    @classmethod
    def build(cls, members: Union[Mapping[str, Any], Iterable[tuple[str, Any]]]) -> "GOB":
        """A GOB of members in order: names of 1 to 12 characters, values bytes or any kind."""
        gob = cls()
        items = members.items() if isinstance(members, Mapping) else members
        for name, value in items:
            gob[name] = value
        return gob

    def members(self) -> list[GobMember]:
        """The directory's entries, in directory order (offset and size 0 for an assigned one)."""
        return [GobMember(s[0], s[1], s[2]) for s in self._slots]

    def _decode(self, key: str, data: Any) -> Member:
        return _decode(data, os.path.splitext(key)[1], None, **self._options)

    def to_bytes(self) -> bytes:
        return _encoded_result(_c.encode_gob(self._members(), int(self.magic_byte)))

    def warnings(self) -> list[str]:
        """Where the archive is not as the game's own files are, a text each: a byte other than
        0x0A after "GOB"."""
        return list(_c.gob_warnings(int(self.magic_byte)))

    def __repr__(self) -> str:
        return f"<gfxkit.GOB {len(self)} member(s)>"


class LFD(_Archive):
    """An LFD archive: a mapping of "name.TYPE" keys ("title.DELT", "brf-jan.PLTT") to members,
    each decoded when first asked for (DELT, ANIM, FILM, FONT, PLTT as a PLT; bytes for other
    types); find(type, name) looks one up. to_bytes() writes the game's layout, as gfxpack's LFD
    block does."""

    kind = "LFD"

    @classmethod
    def from_bytes(cls, data: Any, *, background: int = 0, max_pixels: int = DEFAULT_MAX_PIXELS,
                   max_bytes: Optional[int] = None, **_: Any) -> "LFD":
        lfd = cls()
        lfd._data = data
        lfd._options = {"max_pixels": max_pixels, "max_bytes": max_bytes, "background": background}
        for type_, name, size, offset in _checked(_c.lfd_members(data)):
            lfd._add(f"{name}.{type_}", offset, size)
        return lfd

    @classmethod
    def from_file(cls, path: PathLike, *, background: int = 0, max_pixels: int = DEFAULT_MAX_PIXELS,
                  max_bytes: Optional[int] = None, **_: Any) -> "LFD":
        """The LFD at path: its entries read now, each member's bytes when it is asked for."""
        lfd = cls()
        lfd._file = _FileBytes(path)
        lfd._options = {"max_pixels": max_pixels, "max_bytes": max_bytes, "background": background}
        try:
            for type_, name, size, offset in _checked(_c.lfd_members_in_file(lfd._file.file.fileno())):
                lfd._add(f"{name}.{type_}", offset, size)
        except BaseException:
            lfd.close()
            raise
        return lfd

    @classmethod
    def build(cls, members: Union[Mapping[str, Any], Iterable[tuple[str, Any]]]) -> "LFD":
        """An LFD of members in order: keys "name.TYPE" (a name of up to 8 characters, a type of
        exactly 4), values bytes or any kind."""
        lfd = cls()
        items = members.items() if isinstance(members, Mapping) else members
        for key, value in items:
            lfd[key] = value
        return lfd

    def members(self) -> list[LfdMember]:
        """Every member as its entry gives it, in file order (offset and size 0 for an assigned one)."""
        return [LfdMember(s[0].rsplit(".", 1)[1], s[0].rsplit(".", 1)[0], s[2], s[1]) for s in self._slots]

    def find(self, type: str, name: str) -> Member:
        """The member of this type and name, either in any case."""
        return self[f"{name}.{type}"]

    def _check_key(self, key: str) -> None:
        if "." not in key:
            raise KeyError(f"an LFD member's key is name.TYPE, not {key!r}")

    def _decode(self, key: str, data: Any) -> Member:
        ext = _LFD_TYPES.get(key.rsplit(".", 1)[1].upper())
        if ext is None:
            return bytes(data)
        return _decode(data, ext, None, **self._options)

    def to_bytes(self) -> bytes:
        members = []
        for key, data in self._members():
            name, type_ = key.rsplit(".", 1)
            members.append((type_, name, data))
        return _encoded_result(_c.encode_lfd(members))

    def __repr__(self) -> str:
        return f"<gfxkit.LFD {len(self)} member(s)>"


# open --------------------------------------------------------------------------------------------

_KINDS: dict[str, Any] = {"BM": BM, "FME": FME, "WAX": WAX, "DELT": DELT, "ANIM": ANIM, "FILM": FILM, "LFD": LFD,
                          "GOB": GOB, "FNT": FNT, "FONT": FONT, "palette": Palette, "colormap": Colormap,
                          "picture": Picture}


def _decode(data: Any, extension: str, kind: Optional[str], *, max_pixels: int = DEFAULT_MAX_PIXELS,
            max_bytes: Optional[int] = None, background: int = 0) -> Any:
    kind = kind or _c.file_type(data, extension)
    if kind in ("BM", "FME", "WAX", "picture", "GOB", "FNT", "FONT"):
        return _KINDS[kind].from_bytes(data, max_pixels=max_pixels, max_bytes=max_bytes)
    if kind in ("DELT", "ANIM", "LFD"):
        return _KINDS[kind].from_bytes(data, background=background, max_pixels=max_pixels, max_bytes=max_bytes)
    if kind == "palette":
        if _c.palette_form(data, extension) == "PLT":
            return PLT.from_bytes(data)
        return Palette.from_bytes(data)
    if kind in ("FILM", "colormap"):
        return _KINDS[kind].from_bytes(data)
    return bytes(data)


def open(source: Source, *, kind: Optional[str] = None, max_pixels: int = DEFAULT_MAX_PIXELS,
         max_bytes: Optional[int] = None, background: int = 0) -> Any:
    """The game file or picture at a path (or in bytes) as an object of its kind.

    The kind is told by the content, and by the name's extension for the formats without a
    magic number, as file_type() tells it; kind= ("BM", "FME", "WAX", "DELT", "ANIM", "FILM",
    "LFD", "GOB", "FNT", "FONT", "palette", "colormap", "picture") names it instead. A palette
    that is a PLT (named .plt, or laid out as one) is a PLT, with its range and colour cycles;
    a colormap is a Colormap (its ramp is there when it is a whole CMP). max_pixels bounds each
    picture (16384 x 16384 pixels by default, as in the programs), max_bytes the memory of a
    file's pictures together (unbounded by default: set it for files from anywhere); background
    is the colour of a DELT's or ANIM's pixels no record stores (the programs' /0=#). Bytes of no
    kind gfxkit reads raise UnsupportedFormError.
    """
    if kind is not None and kind not in _KINDS:
        raise ValueError(f"no kind {kind!r}: one of {', '.join(_KINDS)}")
    if not isinstance(source, (bytes, bytearray, memoryview)):
        # An archive is read from its file a member at a time; its kind is in its first bytes.
        extension = os.path.splitext(os.fspath(source))[1]
        with builtins.open(source, "rb") as f:
            head = f.read(16)
        archive = kind or _c.file_type(head, extension)
        if archive in ("GOB", "LFD"):
            return _KINDS[archive].from_file(source, max_pixels=max_pixels, max_bytes=max_bytes,
                                             background=background)
    data, extension = _read_source(source)
    found = kind or _c.file_type(data, extension)
    if found == "unknown":
        raise UnsupportedFormError("Not a file of a kind gfxkit reads (BM, FME, WAX, DELT, ANIM, FILM, LFD, GOB, "
                                   "FNT, FONT, palette, colormap, BMP, PCX or PNG)", "Unknown")
    return _decode(data, extension, found, max_pixels=max_pixels, max_bytes=max_bytes, background=background)
