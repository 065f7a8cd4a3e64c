#!/usr/bin/env python3
"""Reading a game-sized GOB into numpy arrays with the gfxkit module, against Pillow opening and
loading the same pictures saved as BMP files, in the same process.

The GOB is built with the programs by bench/make_corpus.py: 1,500 BMs of 64 x 64 to 256 x 256
(each side 64, 128 or 256, a tenth of them coded), 200 FMEs (coded cells of 16 to 128 pixels a
side) and 100 WAXes (8 cells of 24 to 96 pixels a side each, one entry of eight views), packed by
gfxpack's GOB block. Every picture in it (each BM frame, FME cell and distinct WAX cell) is also
saved as an 8-bit BMP file, for Pillow.

A round times, on a warm page cache: the module opening the GOB file and decoding every BM, FME
and WAX member into arrays (a new GOB object each round, so nothing is kept from the last one),
and Pillow's Image.open() and load() of every BMP file (and once more with np.asarray() of each,
the same arrays the module gives). The rounds alternate which goes first; the medians are
reported.

Usage: python_read.py [BUILD_DIR] [ROUNDS] (default build/ and 7); PYTHONPATH must reach the
module (BUILD_DIR/python) or it is taken from BUILD_DIR.
"""

import statistics
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

build = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
sys.path.insert(0, str(build / "python"))
import gfxkit  # noqa: E402
from PIL import Image  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_corpus  # noqa: E402

# The GOB of the runs in RESULTS.md: the first three kinds of make_corpus.py's game mix, with 1,500
# simple BMs.
COUNTS = {"simple": 1500, "fme": 200, "wax": 100}


def make(folder: Path) -> tuple[Path, list[Path]]:
    gob, pictures = make_corpus.build(folder, build, COUNTS, pictures=True)
    return gob, sorted(pictures)


def module_round(gob_path: Path) -> int:
    gob = gfxkit.open(gob_path)
    arrays = []
    for name in gob:
        member = gob[name]
        if isinstance(member, gfxkit.BM):
            arrays += [f.pixels for f in member.frames]
        elif isinstance(member, gfxkit.FME):
            arrays.append(member.pixels)
        elif isinstance(member, gfxkit.WAX):
            arrays += [c.pixels for c in member.cells]
    return len(arrays)


def pillow_round(paths: list[Path], as_arrays: bool) -> int:
    count = 0
    for path in paths:
        image = Image.open(path)
        image.load()
        if as_arrays:
            np.asarray(image)
        count += 1
    return count


def timed(job) -> tuple[float, int]:
    start = time.perf_counter()
    count = job()
    return time.perf_counter() - start, count


def main() -> None:
    with tempfile.TemporaryDirectory() as work:
        made = time.perf_counter()
        gob_path, paths = make(Path(work))
        print(f"built {gob_path.stat().st_size / 2**20:.1f} MiB GOB and {len(paths)} BMP files "
              f"({sum(p.stat().st_size for p in paths) / 2**20:.1f} MiB) in {time.perf_counter() - made:.1f} s")
        # One round of each first, to warm the page cache and the code.
        pictures = module_round(gob_path)
        assert pictures == pillow_round(paths, True) == len(paths), "the module and Pillow see other pictures"
        results = {"module": [], "pillow": [], "pillow+array": []}
        for r in range(rounds):
            jobs = [("module", lambda: module_round(gob_path)), ("pillow", lambda: pillow_round(paths, False)),
                    ("pillow+array", lambda: pillow_round(paths, True))]
            for name, job in (jobs if r % 2 == 0 else jobs[::-1]):
                seconds, _ = timed(job)
                results[name].append(seconds)
        print(f"{pictures} pictures, {rounds} rounds (medians, each round's times in ms):")
        for name, times in results.items():
            median = statistics.median(times)
            print(f"  {name:13s} {median * 1e3:8.1f} ms  {median / pictures * 1e6:6.1f} us/picture  "
                  f"[{' '.join(f'{t * 1e3:.0f}' for t in times)}]")
        module = statistics.median(results["module"])
        for name in ("pillow", "pillow+array"):
            print(f"  module / {name}: {module / statistics.median(results[name]):.3f} "
                  f"({statistics.median(results[name]) / module:.1f}x faster)")
        ratio = module / statistics.median(results["pillow"])
        print("target (at most a fifth of Pillow's time):", "met" if ratio <= 0.2 else "NOT met")


if __name__ == "__main__":
    main()
