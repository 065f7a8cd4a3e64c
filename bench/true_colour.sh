#!/usr/bin/env bash
# True-colour PNG -> BM with a palette: gfxpack mapping to a PLT against Pillow's quantize to
# the same palette (then saving a BMP), on the plasma and noise pictures (bench/make_picture.py)
# as RGB PNGs written by Pillow, and as RGB and RGBA PNGs written by ImageMagick (which puts
# text chunks after the image data); time and peak memory.
#
#   bench/true_colour.sh [SIZE] [RUNS]   SIZE x SIZE pictures (default 4096), RUNS runs (default 9)
#
# Pillow's rows: quantize(palette=..., dither=NONE), the nearest colour as gfxpack maps, and its
# default (Floyd-Steinberg dithering) for reference. The target is judged against the first.
#
# Environment:
#   BENCH_BUILD=DIR    the programs built in DIR; without it build-release/ is configured
#                      (Release) and built
#   BENCH_BEFORE=DIR   another build's gfxpack timed beside
#
# Needs hyperfine, /usr/bin/time and /usr/bin/python3 (or a python3) with Pillow; the plasma
# picture and the ImageMagick files need ImageMagick's convert (left out without it).
set -euo pipefail
size=${1:-4096}
runs=${2:-9}
src=$(cd "$(dirname "$0")/.." && pwd)
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 1; }
python=python3
if ! python3 -c "import PIL" 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
$python -c "import PIL" 2>/dev/null || { echo "needs python3 with Pillow" >&2; exit 1; }
if [ -n "${BENCH_BUILD:-}" ]; then
  build=$(cd "$BENCH_BUILD" && pwd)
else
  build=$src/build-release
  mkdir -p "$build"
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF &&
      cmake --build "$build" -j4 --target gfxpack; } >"$build/tc-build.log" 2>&1 ||
    { tail -30 "$build/tc-build.log" >&2; exit 1; }
fi
before=
[ -n "${BENCH_BEFORE:-}" ] && before=$(cd "$BENCH_BEFORE" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > quantize.py <<'PY'
import sys
from PIL import Image
src, plt, out, dither = sys.argv[1:5]
palette = Image.new("P", (1, 1))
palette.putpalette(open(plt, "rb").read()[2:2 + 768])
mode = Image.Dither.NONE if dither == "none" else Image.Dither.FLOYDSTEINBERG
Image.open(src).convert("RGB").quantize(palette=palette, dither=mode).save(out)
PY
have_convert=
command -v convert >/dev/null && have_convert=1
kinds="noise"
[ -n "$have_convert" ] && kinds="plasma noise"
: > rows.tsv
for kind in $kinds; do
  $python "$src/bench/make_picture.py" "$size" "$size" "$kind.bmp" "$kind"
  # The picture's own palette as a PLT, and the picture in true colour.
  $python - "$kind" <<'PY'
import sys
from PIL import Image
kind = sys.argv[1]
data = open(f"{kind}.bmp", "rb").read()
table = data[54:54 + 1024]
open(f"{kind}.plt", "wb").write(bytes((0, 255)) + bytes(table[4 * i + k] for i in range(256) for k in (2, 1, 0)))
Image.open(f"{kind}.bmp").convert("RGB").save(f"{kind}-pillow-rgb.png")
PY
  files="$kind-pillow-rgb"
  if [ -n "$have_convert" ]; then
    convert "$kind.bmp" "PNG24:$kind-magick-rgb.png"
    convert "$kind.bmp" -alpha set "PNG32:$kind-magick-rgba.png"
    files="$files $kind-magick-rgb $kind-magick-rgba"
  fi
  for f in $files; do
    commands=("$build/gfxpack $f.png ${f}o.bm $kind.plt"
      "$python quantize.py $f.png $kind.plt ${f}n.bmp none"
      "$python quantize.py $f.png $kind.plt ${f}d.bmp fs")
    [ -n "$before" ] && commands+=("$before/gfxpack $f.png ${f}b.bm $kind.plt")
    hyperfine --runs "$runs" --warmup 1 --style none --export-json t.json -- "${commands[@]}" >/dev/null 2>err.txt ||
      { cat err.txt >&2; exit 1; }
    peaks=()
    for c in "${commands[@]}"; do
      /usr/bin/time -f %M -o peak.txt bash -c "$c" >/dev/null 2>&1
      peaks+=("$(tail -1 peak.txt)")
    done
    python3 - "$kind" "$f" t.json "${peaks[@]}" >> rows.tsv <<'PY'
import json, sys
kind, f, path, *peaks = sys.argv[1:]
for who, r, peak in zip("ondb", json.load(open(path))["results"], peaks):
    print(kind, f, who, r["median"], peak, sep="\t")
PY
  done
done
# The files of a picture hold the same colours: gfxpack makes the same BM of each, and the
# same as the build before (the mapping's rules are kept).
for kind in $kinds; do
  for o in "$kind"-*o.bm; do
    cmp -s "$o" "$kind-pillow-rgbo.bm" || { echo "$o differs from $kind-pillow-rgbo.bm" >&2; exit 1; }
    if [ -n "$before" ]; then cmp -s "$o" "${o%o.bm}b.bm" || { echo "$o differs from the build before's" >&2; exit 1; }; fi
  done
done
python3 - "$size" "$runs" "$before" <<'PY'
import sys
size, runs, before = sys.argv[1], sys.argv[2], sys.argv[3]
rows = {}
for line in open("rows.tsv"):
    kind, f, who, median, peak = line.split("\t")
    rows.setdefault((kind, f), {})[who] = (float(median), int(peak))
colours = int(size) ** 2 * 4
print(f"### True-colour PNG -> BM with a palette, {size} x {size} (median of {runs} runs; peak resident set)")
print()
head = ("| file | gfxpack ms | peak MiB | Pillow quantize (nearest) ms | peak MiB | ours / Pillow | "
        "Pillow quantize (dithered) ms | our peak / colours |")
line = "|---|---:|---:|---:|---:|---:|---:|---:|"
if before:
    head += " before ms | before peak MiB |"
    line += "---:|---:|"
print(head)
print(line)
met = True
for (kind, f), r in rows.items():
    (o, op), (n, np_), (d, _) = r["o"], r["n"], r["d"]
    met &= o <= 0.3 * n and op * 1024 <= 1.5 * colours
    extra = f" {r['b'][0] * 1e3:.1f} | {r['b'][1] / 1024:.1f} |" if before else ""
    print(f"| {f}.png | {o * 1e3:.1f} | {op / 1024:.1f} | {n * 1e3:.1f} | {np_ / 1024:.1f} | {o / n:.3f} | "
          f"{d * 1e3:.1f} | {op * 1024 / colours:.2f} |{extra}")
print()
verdict = ("met" if met else "NOT met") if int(size) >= 2048 else "judged from 2048 x 2048 on"
print(f"Targets: at most 0.3x Pillow's quantize (nearest), peak at most 1.5x the colours "
      f"({1.5 * colours / 2**20:.1f} MiB):", verdict)
PY
