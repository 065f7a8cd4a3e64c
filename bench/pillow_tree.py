#!/usr/bin/env python3
"""Pillow's side of the whole-archive dump: every 8-bit BMP of a tree to a PNG, in one process or
in a pool of processes.

Pillow reads none of the game's formats, so it starts from the pictures the suite has already
taken out of the archive: the BMP tree `gfxdump /r archive.gob TREE` writes (a folder a member,
an 8-bit BMP with its colour table for each BM frame, FME, WAX cell, DELT and ANIM member). For
each BMP, in name order, it does `Image.open(bmp).save(png)`: the BMP read and decoded, and
written as an indexed PNG (mode P, Pillow's defaults: zlib level 6, no optimize pass) under OUT
with the same folders, which it creates as it goes. It reads no archive, decodes no BM, FME or
WAX, and writes no makefile: the suite's dump does all of that besides.

Usage:
  pillow_tree.py BMP_TREE OUT [-j N]   convert (N processes, each taking chunks of the list;
                                       default 1, in this process); prints the pictures, the
                                       seconds the conversion took inside Python (after the
                                       imports) and the bytes written
  pillow_tree.py --check BMP_TREE PNG_TREE...
                                       every PNG of each tree holds the indices of its BMP
Needs Pillow.
"""

import os
import sys
import time
from multiprocessing import Pool
from pathlib import Path

from PIL import Image


def pictures(tree: Path) -> list[Path]:
    return sorted(p.relative_to(tree) for p in tree.rglob("*.bmp"))


def convert(job: tuple[str, str, str]) -> int:
    tree, out, name = job
    target = Path(out, name).with_suffix(".png")
    target.parent.mkdir(parents=True, exist_ok=True)
    Image.open(Path(tree, name)).save(target)
    return target.stat().st_size


def main() -> None:
    args = sys.argv[1:]
    if args[:1] == ["--check"] and len(args) >= 3:
        tree = Path(args[1])
        names = pictures(tree)
        for other in args[2:]:
            for name in names:
                png = Path(other, name).with_suffix(".png")
                if Image.open(png).tobytes() != Image.open(tree / name).tobytes():
                    sys.exit(f"{png} does not hold the indices of {tree / name}")
            print(f"{other}: {len(names)} PNGs hold the indices of their BMPs")
        return
    jobs = 1
    if "-j" in args:
        i = args.index("-j")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    tree, out = args
    start = time.perf_counter()
    work = [(tree, out, str(name)) for name in pictures(Path(tree))]
    if jobs == 1:
        sizes = [convert(w) for w in work]
    else:
        with Pool(jobs) as pool:
            sizes = pool.map(convert, work, chunksize=max(1, len(work) // (jobs * 8)))
    print(len(sizes), f"{time.perf_counter() - start:.3f}", sum(sizes))


if __name__ == "__main__":
    main()
