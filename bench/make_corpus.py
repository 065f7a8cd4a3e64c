#!/usr/bin/env python3
"""Builds a game-sized GOB with the suite's own programs, for the benchmarks.

The game's counts (GAME): 1,470 simple BMs, 20 animated BMs of 4 frames and 10 switch BMs of 2,
each of 64, 128 or 256 pixels a side (a tenth of the simple ones coded); 200 FMEs (coded cells of
16 to 128 pixels a side); 100 WAXes (8 cells of 24 to 96 pixels a side, one entry of eight views);
35 DELTs (32 to 320 pixels a side) and 15 ANIMs of 5 DELT members (32 to 160 a side): 1,850
members holding 2,680 pictures. SMALL is the same mix at a tenth of the counts, for smoke tests.

The pictures are drawn-looking indices (bands and a little noise, a fifth of colour 0 in runs),
from a seeded generator: the same bytes on every run. Each is written as an 8-bit BMP in src/;
with pictures=True a copy goes to pictures/ as well, one file per picture the GOB holds (each BM
frame, FME cell, distinct WAX cell, DELT and ANIM member), for programs that read BMP files.
The WAXes are packed by sprpack, every other member and the GOB by gfxpack.

Usage: make_corpus.py BUILD_DIR FOLDER [--small] [--pictures]
  writes FOLDER/game.gob (and FOLDER/src, FOLDER/pictures) and prints what it made.
As a module: build(folder, build_dir, counts=GAME, pictures=False) -> (gob path, picture paths).
Needs numpy.
"""

import struct
import subprocess
import sys
from pathlib import Path

import numpy as np

# Kinds in the order their pictures are drawn; the generator's draws follow this order, so a
# mix that leaves out the later kinds draws the same pictures for the earlier ones.
GAME = {"simple": 1470, "fme": 200, "wax": 100, "animated": 20, "switch": 10, "delt": 35, "anim": 15}
SMALL = {"simple": 147, "fme": 20, "wax": 10, "animated": 2, "switch": 1, "delt": 4, "anim": 2}
BM_SIDES = (64, 128, 256)
ANIMATED_FRAMES, SWITCH_FRAMES, WAX_CELLS, ANIM_MEMBERS = 4, 2, 8, 5


def ramp_palette() -> bytes:
    """A BMP colour table (blue, green, red, 0) of 256 distinct colours."""
    return b"".join(bytes(((i * 5) & 255, (i * 3) & 255, i, 0)) for i in range(256))


PALETTE = ramp_palette()


def art(rng: np.random.Generator, height: int, width: int) -> np.ndarray:
    """Drawn-looking indices: bands and noise, a fifth of colour 0 in runs."""
    y, x = np.mgrid[0:height, 0:width]
    a = ((x // 3 + y // 5 + rng.integers(0, 200)) % 200 + 32).astype(np.uint8)
    a ^= rng.integers(0, 4, a.shape, dtype=np.uint8)
    a[((x // 4 + y // 6) % 5) == 0] = 0
    return a


def bmp_bytes(pixels: np.ndarray) -> bytes:
    """An 8-bit BMP of the indices (top row first in the array, bottom row first in the file)."""
    height, width = pixels.shape
    stride = (width + 3) & ~3
    rows = np.zeros((height, stride), np.uint8)
    rows[:, :width] = pixels
    data = rows[::-1].tobytes()
    offset = 14 + 40 + len(PALETTE)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    return head + info + PALETTE + data


def run(build: Path, program: str, makefile: str, cwd: Path) -> None:
    done = subprocess.run([str(build / program), "--posix", makefile], cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{program} {makefile} failed: {done.stdout[-2000:]}{done.stderr[-2000:]}")


def build(folder: Path, build_dir: Path, counts: dict = GAME, pictures: bool = False,
          seed: int = 1995) -> tuple[Path, list[Path]]:
    folder, build_dir = Path(folder), Path(build_dir)
    rng = np.random.default_rng(seed)
    src, copies = folder / "src", folder / "pictures"
    src.mkdir(parents=True, exist_ok=True)
    if pictures:
        copies.mkdir(exist_ok=True)
    made: list[Path] = []

    def picture(name: str, height: int, width: int) -> str:
        data = bmp_bytes(art(rng, height, width))
        (src / f"{name}.bmp").write_bytes(data)
        if pictures:
            (copies / f"{name}.bmp").write_bytes(data)
        made.append(copies / f"{name}.bmp")
        return name

    def side() -> int:
        return int(rng.choice(BM_SIDES))

    pack = ["SET INDIR src", ""]
    members: list[str] = []
    for i in range(counts.get("simple", 0)):
        name = picture(f"w{i}", side(), side())
        pack += [f"SIMPLE w{i}.bm", f"{'/c ' if i % 10 == 0 else ''}{name}", ""]
        members.append(f"w{i}.bm")
    for i in range(counts.get("fme", 0)):
        name = picture(f"f{i}", int(rng.integers(16, 129)), int(rng.integers(16, 129)))
        pack += [f"FRAME f{i}.fme", f"{name}.bmp", ""]
        members.append(f"f{i}.fme")
    sprites = ["SET INDIR src", ""]
    for i in range(counts.get("wax", 0)):
        cells = [f"{k}: BMP={picture(f's{i}c{k}', int(rng.integers(24, 97)), int(rng.integers(24, 97)))}"
                 for k in range(WAX_CELLS)]
        views = ",".join(str(k) for k in range(WAX_CELLS))
        sprites += [f"WAX s{i}", "WAXES 1", f"0: SEQ8={views} FR=8", f"SEQS {WAX_CELLS}"]
        sprites += [f"{k}: FRAMES={k}" for k in range(WAX_CELLS)]
        sprites += [f"FRAMES {WAX_CELLS}"] + [f"{k}: CELL={k}" for k in range(WAX_CELLS)]
        sprites += [f"CELLS {WAX_CELLS}"] + cells + [""]
        members.append(f"s{i}.wax")
    for kind, frames, letter in (("animated", ANIMATED_FRAMES, "a"), ("switch", SWITCH_FRAMES, "k")):
        for i in range(counts.get(kind, 0)):
            h, w = side(), side()
            names = [picture(f"{letter}{i}_{k}", h, w) for k in range(frames)]
            head = f"ANIMATED {letter}{i}.bm {frames} 5" if kind == "animated" else f"SWITCH {letter}{i}.bm"
            pack += [head, *names, ""]
            members.append(f"{letter}{i}.bm")
    for i in range(counts.get("delt", 0)):
        name = picture(f"d{i}", int(rng.integers(32, 201)), int(rng.integers(32, 321)))
        pack += [f"DELT d{i}.dlt", f"{name}.bmp", ""]
        members.append(f"d{i}.dlt")
    for i in range(counts.get("anim", 0)):
        names = [picture(f"n{i}_{k}", int(rng.integers(32, 161)), int(rng.integers(32, 161)))
                 for k in range(ANIM_MEMBERS)]
        pack += [f"ANIM n{i}.anm {ANIM_MEMBERS}", *(f"{n}.bmp" for n in names), ""]
        members.append(f"n{i}.anm")
    if counts.get("wax", 0):
        (folder / "sprites.txt").write_text("\n".join(sprites) + "\n")
        run(build_dir, "sprpack", "sprites.txt", folder)
    pack += ["SET INDIR", "", f"GOB game.gob {len(members)}", *members, "", ""]
    (folder / "game.txt").write_text("\n".join(pack))
    run(build_dir, "gfxpack", "game.txt", folder)
    return folder / "game.gob", made


def main() -> None:
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 2:
        sys.exit(__doc__)
    counts = SMALL if "--small" in sys.argv else GAME
    gob, made = build(Path(args[1]), Path(args[0]).resolve(), counts, "--pictures" in sys.argv)
    members = sum(counts.values())
    print(f"{gob}: {members} members, {len(made)} pictures, {gob.stat().st_size / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
