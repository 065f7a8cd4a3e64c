#!/usr/bin/env bash
# BM -> PNG: gfxdump /p against Pillow saving the same picture from an 8-bit BMP, on the four
# bench pictures (bench/make_picture.py: plasma, bench, noise, flat), time and file size.
#
#   bench/png_write.sh [SIZE] [RUNS]   SIZE x SIZE pictures (default 4096), RUNS runs (default 15)
#
# Environment:
#   BENCH_BUILD=DIR    the programs built in DIR; without it build-release/ is configured
#                      (Release) and built
#   BENCH_BEFORE=DIR   another build's gfxdump timed beside (its row "gfxdump /p, DIR")
#
# Needs hyperfine and /usr/bin/python3 (or a python3) with Pillow; the plasma picture needs
# ImageMagick's convert (left out without it). Each command's median of RUNS runs after one
# warm-up, the commands of a picture in one hyperfine call.
set -euo pipefail
size=${1:-4096}
runs=${2:-15}
src=$(cd "$(dirname "$0")/.." && pwd)
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 1; }
python=python3
if ! python3 -c "import PIL" 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
$python -c "import PIL" 2>/dev/null || { echo "needs python3 with Pillow" >&2; exit 1; }
if [ -n "${BENCH_BUILD:-}" ]; then
  build=$(cd "$BENCH_BUILD" && pwd)
else
  build=$src/build-release
  mkdir -p "$build"
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF &&
      cmake --build "$build" -j4 --target gfxpack gfxdump; } >"$build/png-build.log" 2>&1 ||
    { tail -30 "$build/png-build.log" >&2; exit 1; }
fi
before=
[ -n "${BENCH_BEFORE:-}" ] && before=$(cd "$BENCH_BEFORE" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
kinds="bench noise flat"
command -v convert >/dev/null && kinds="plasma $kinds"
: > rows.tsv
for kind in $kinds; do
  $python "$src/bench/make_picture.py" "$size" "$size" "$kind.bmp" "$kind"
  "$build/gfxpack" "$kind.bmp" "$kind.bm" >/dev/null
  commands=("$build/gfxdump /p $kind.bm ${kind}o.png"
    "$python -c 'from PIL import Image; Image.open(\"$kind.bmp\").save(\"${kind}p.png\")'")
  [ -n "$before" ] && commands+=("$before/gfxdump /p $kind.bm ${kind}b.png")
  hyperfine --runs "$runs" --warmup 1 --style none --export-json t.json -- "${commands[@]}" >/dev/null 2>err.txt ||
    { cat err.txt >&2; exit 1; }
  python3 - "$kind" t.json "$before" >> rows.tsv <<'PY'
import json, os, sys
kind, path, before = sys.argv[1], sys.argv[2], sys.argv[3]
results = json.load(open(path))["results"]
files = [f"{kind}o.png", f"{kind}p.png"] + ([f"{kind}b.png"] if before else [])
for r, f in zip(results, files):
    print(kind, f[len(kind)], r["median"], os.path.getsize(f), sep="\t")
PY
done
# The pictures read back the same: gfxdump's and Pillow's PNGs hold the BMP's indices.
$python - $kinds <<'PY'
import sys
from PIL import Image
for kind in sys.argv[1:]:
    want = Image.open(f"{kind}.bmp").tobytes()
    for f in (f"{kind}o.png", f"{kind}p.png"):
        if Image.open(f).tobytes() != want:
            sys.exit(f"{f} does not hold the pixels of {kind}.bmp")
PY
python3 - "$size" "$runs" "$before" <<'PY'
import sys
size, runs, before = sys.argv[1], sys.argv[2], sys.argv[3]
rows = {}
for line in open("rows.tsv"):
    kind, who, median, size_ = line.split("\t")
    rows.setdefault(kind, {})[who] = (float(median), int(size_))
print(f"### BM -> PNG, {size} x {size} (median of {runs} runs)")
print()
head = "| picture | gfxdump /p ms | Pillow ms | ours / Pillow | gfxdump bytes | Pillow bytes | ours / Pillow |"
line = "|---|---:|---:|---:|---:|---:|---:|"
if before:
    head += " before ms | before bytes |"
    line += "---:|---:|"
print(head)
print(line)
met = True
for kind, r in rows.items():
    (o, ob), (p, pb) = r["o"], r["p"]
    met &= o <= 0.25 * p and ob <= 1.01 * pb
    extra = f" {r['b'][0] * 1e3:.1f} | {r['b'][1]} |" if before else ""
    print(f"| {kind} | {o * 1e3:.1f} | {p * 1e3:.1f} | {o / p:.3f} | {ob} | {pb} | {ob / pb:.4f} |{extra}")
print()
print("Targets: at most 0.25x Pillow's time, the file at most 1 % larger than Pillow's:",
      "met" if met else "NOT met")
PY
