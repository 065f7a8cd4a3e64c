#!/usr/bin/env bash
# Times the suite's picture conversions against the `cat` floor and the converters users already
# have (ImageMagick, netpbm, Pillow), and the makefile batch cost per block.
#
#   bench/compare.sh [SIZE] [RUNS]     SIZE x SIZE picture (default 4096), RUNS per command (default 7)
#
# Needs python3; uses hyperfine when present (else a loop), /usr/bin/time for peak memory.
set -euo pipefail
size=${1:-4096}
runs=${2:-7}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$src/build-release}

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$src/bench/make_picture.py" "$size" "$size" big.bmp
pack="$build/gfxpack"
dump="$build/gfxdump"
"$pack" big.bmp big.bm >/dev/null
"$pack" /f big.bmp big.fme >/dev/null
"$dump" /x big.bm big.pcx >/dev/null

# name | group | command   (group: floor, suite, peer)
cmds=(
  "cat floor|floor|cat big.bmp > copy.bin"
  "gfxpack BMP -> BM|suite|$pack big.bmp out1.bm"
  "gfxpack PCX -> BM|suite|$pack big.pcx out2.bm"
  "gfxpack BMP -> FME (coded)|suite|$pack /f big.bmp out3.fme"
  "gfxdump BM -> BMP|suite|$dump big.bm out4.bmp"
  "gfxdump BM -> PCX|suite|$dump /x big.bm out5.pcx"
  "gfxdump FME -> BMP|suite|$dump big.fme out6.bmp"
)
have() { command -v "$1" >/dev/null 2>&1; }
if have convert; then
  cmds+=("ImageMagick BMP -> PCX|peer|convert big.bmp im.pcx" "ImageMagick PCX -> BMP|peer|convert big.pcx BMP3:im.bmp")
fi
if have bmptopnm && have ppmtopcx; then
  cmds+=("netpbm BMP -> PCX|peer|bmptopnm big.bmp 2>/dev/null | ppmtopcx > nb.pcx 2>/dev/null"
         "netpbm PCX -> BMP|peer|pcxtoppm big.pcx 2>/dev/null | ppmtobmp -bpp 8 > nb.bmp 2>/dev/null")
fi
if python3 -c "import PIL" 2>/dev/null; then
  cmds+=("Pillow BMP -> PCX|peer|python3 -c \"from PIL import Image; Image.open('big.bmp').save('pil.pcx')\""
         "Pillow PCX -> BMP|peer|python3 -c \"from PIL import Image; Image.open('big.pcx').save('pil.bmp')\"")
fi

results=results.tsv
: > "$results"
for entry in "${cmds[@]}"; do
  IFS='|' read -r name group cmd <<<"$entry"
  if have hyperfine; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json t.json "bash -c '$cmd' >/dev/null" >/dev/null 2>&1 ||
      hyperfine --warmup 1 --runs "$runs" --export-json t.json "$cmd" >/dev/null 2>&1
    median=$(python3 -c "import json; print(json.load(open('t.json'))['results'][0]['median'])")
  else
    times=()
    for _ in $(seq "$runs"); do
      s=$(date +%s.%N); bash -c "$cmd" >/dev/null 2>&1; e=$(date +%s.%N)
      times+=("$(python3 -c "print($e-$s)")")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  fi
  peak=$(/usr/bin/time -f %M bash -c "$cmd" 2>&1 >/dev/null | tail -1)
  printf '%s\t%s\t%s\t%s\n' "$name" "$group" "$median" "$peak" >> "$results"
done

python3 - "$results" "$size" <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
size = int(sys.argv[2])
floor = next(float(r[2]) for r in rows if r[1] == "floor")
peers = [float(r[2]) for r in rows if r[1] == "peer"]
fastest = min(peers) if peers else None
picture_mib = size * size / 2**20
print(f"Picture {size} x {size}, 8 bits ({picture_mib:.0f} MiB); median of runs; peak = max RSS")
print(f"| command | median s | peak MiB | x floor | x fastest peer |")
print(f"|---|---:|---:|---:|---:|")
for name, group, median, peak in rows:
    m = float(median)
    vs_peer = f"{m / fastest:.2f}" if fastest else "-"
    print(f"| {name} | {m:.4f} | {int(peak) / 1024:.1f} | {m / floor:.2f} | {vs_peer} |")
PY

# Batch: makefiles of N SIMPLE blocks over 64 x 64 pictures; the cost per block should stay flat.
python3 "$src/bench/make_picture.py" 64 64 tile.bmp
echo
echo "| SIMPLE blocks | total s | ms per block |"
echo "|---:|---:|---:|"
for n in 100 1000 10000; do
  python3 - "$n" <<'PY'
import sys
n = int(sys.argv[1])
with open("batch.txt", "w", newline="\r\n") as f:
    for i in range(n):
        f.write(f"SIMPLE T{i:05d}.BM\ntile.bmp\n\n")
PY
  s=$(date +%s.%N); "$pack" batch.txt >/dev/null; e=$(date +%s.%N)
  python3 -c "t=$e-$s; print(f'| $n | {t:.3f} | {t*1000/$n:.3f} |')"
  rm -f t*.bm
done
