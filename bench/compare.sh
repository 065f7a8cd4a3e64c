#!/usr/bin/env bash
# Times the suite's picture conversions against the `cat` floor and the converters users already
# have (ImageMagick, netpbm, Pillow), and the makefile batch cost per block.
#
#   bench/compare.sh [SIZE] [RUNS]   SIZE x SIZE picture (default 4096), RUNS per command (default 7)
#
# Environment:
#   BENCH_BUILD=DIR   use the programs already built in DIR (no configure, no build); without it
#                     the Release tree build-release/ is configured with GFXKIT_BENCH=ON and built
#   BENCH_BATCH=0     leave out the makefile batch tables
#   BENCH_BLOCKS="N.."  SIMPLE block counts of the batch (default "100 1000 10000")
#   BENCH_MICRO=1     also run the Google Benchmark micro-benchmarks when they were built
#   BENCH_FRESH=1     remove each command's output before each of its runs (the floor's too), so
#                     that every run writes a new file; by default each run writes over the
#                     output of the run before, which the floor and the suite pay alike
#
# Needs python3; uses hyperfine when present (else a timing loop) for the picture table, and
# /usr/bin/time for peak memory; the batches are timed by python3 in alternating rounds.
# Every output is checked after the timing, so a command that failed quickly cannot pass for fast.
set -euo pipefail
size=${1:-4096}
runs=${2:-7}
src=$(cd "$(dirname "$0")/.." && pwd)
have() { command -v "$1" >/dev/null 2>&1; }
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

if [ -n "${BENCH_BUILD:-}" ]; then
  build=$(cd "$BENCH_BUILD" && pwd)
else
  build=$src/build-release
  mkdir -p "$build"
  log=$build/compare-build.log
  echo "Building the Release programs in $build (log: $log)" >&2
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF -DGFXKIT_BENCH=ON &&
      cmake --build "$build" -j"$jobs"; } >"$log" 2>&1 || { tail -30 "$log" >&2; exit 1; }
fi
pack="$build/gfxpack"
dump="$build/gfxdump"
sprpack="$build/sprpack"
for p in "$pack" "$dump"; do [ -x "$p" ] || { echo "no $p" >&2; exit 1; }; done

# The Debian python3-pil lives with the system interpreter; another python3 may come first.
python=python3
if ! python3 -c "import PIL" 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
timer=/usr/bin/time
[ -x "$timer" ] || timer=

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
$python "$src/bench/make_picture.py" "$size" "$size" big.bmp
"$pack" big.bmp big.bm >/dev/null
"$pack" /f big.bmp big.fme >/dev/null
"$dump" /x big.bm big.pcx >/dev/null
for f in big.bm big.fme big.pcx; do [ -s "$f" ] || { echo "could not make $f" >&2; exit 1; }; done

# name | group | output | command   (group: floor, suite, peer)
cmds=(
  "cat floor|floor|copy.bin|cat big.bmp > copy.bin"
  "gfxpack BMP -> BM|suite|out1.bm|$pack big.bmp out1.bm"
  "gfxpack PCX -> BM|suite|out2.bm|$pack big.pcx out2.bm"
  "gfxpack BMP -> FME (coded)|suite|out3.fme|$pack /f big.bmp out3.fme"
  "gfxdump BM -> BMP|suite|out4.bmp|$dump big.bm out4.bmp"
  "gfxdump BM -> PCX|suite|out5.pcx|$dump /x big.bm out5.pcx"
  "gfxdump FME -> BMP|suite|out6.bmp|$dump big.fme out6.bmp"
)
if have convert; then
  cmds+=("ImageMagick BMP -> PCX|peer|im.pcx|convert big.bmp im.pcx"
         "ImageMagick PCX -> BMP|peer|im.bmp|convert big.pcx BMP3:im.bmp")
fi
if have bmptopnm && have ppmtopcx; then
  cmds+=("netpbm BMP -> PCX|peer|nb.pcx|bmptopnm big.bmp 2>/dev/null | ppmtopcx > nb.pcx 2>/dev/null"
         "netpbm PCX -> BMP|peer|nb.bmp|pcxtoppm big.pcx 2>/dev/null | ppmtobmp -bpp 8 > nb.bmp 2>/dev/null")
fi
if $python -c "import PIL" 2>/dev/null; then
  cmds+=("Pillow BMP -> PCX|peer|pil.pcx|$python -c 'from PIL import Image; Image.open(\"big.bmp\").save(\"pil.pcx\")'"
         "Pillow PCX -> BMP|peer|pil.bmp|$python -c 'from PIL import Image; Image.open(\"big.pcx\").save(\"pil.bmp\")'")
fi

# Median wall time in seconds of running "$1" through bash $runs times; "$2", when given, runs
# untimed before each run (the batches remove their outputs, so that every run makes new files).
median_of() {
  local cmd=$1 prepare=${2:-}
  if have hyperfine; then
    # One warm-up fills the page cache; hyperfine subtracts the cost of starting bash itself.
    local extra=()
    [ -n "$prepare" ] && extra=(--prepare "$prepare")
    hyperfine --shell=bash --warmup 1 --runs "$runs" "${extra[@]}" --style none --export-json t.json -- "$cmd" \
      >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; return 1; }
    python3 -c "import json; print(json.load(open('t.json'))['results'][0]['median'])"
  else
    [ -n "$prepare" ] && bash -c "$prepare"
    bash -c "$cmd" >/dev/null 2>&1
    local times=() s e
    for _ in $(seq "$runs"); do
      [ -n "$prepare" ] && bash -c "$prepare"
      s=$(date +%s.%N); bash -c "$cmd" >/dev/null 2>&1; e=$(date +%s.%N)
      times+=("$(python3 -c "print($e-$s)")")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
  fi
}

# Peak resident memory in KiB (the largest process of a pipeline), 0 when there is no timer.
peak_of() {
  if [ -n "$timer" ]; then
    "$timer" -f %M -o peak.txt bash -c "$1" >/dev/null 2>&1
    tail -1 peak.txt
  else
    echo 0
  fi
}

results=results.tsv
: > "$results"
for entry in "${cmds[@]}"; do
  IFS='|' read -r name group output cmd <<<"$entry"
  rm -f "$output"
  prepare=
  [ "${BENCH_FRESH:-0}" = 1 ] && prepare="rm -f $output"
  median=$(median_of "$cmd" "$prepare")
  [ -s "$output" ] || { echo "$name wrote no $output" >&2; exit 1; }
  peak=$(peak_of "$cmd")
  printf '%s\t%s\t%s\t%s\n' "$name" "$group" "$median" "$peak" >> "$results"
done

# The suite's outputs must hold the picture: the rows of every BMP written, and both BMs.
python3 - <<'PY'
import sys
rows = open("big.bmp", "rb").read()[1078:]
for name in ("out4.bmp", "out6.bmp"):
    if open(name, "rb").read()[1078:] != rows:
        sys.exit(f"{name} does not hold the pixels of big.bmp")
for name in ("out1.bm", "out2.bm"):
    if open(name, "rb").read() != open("big.bm", "rb").read():
        sys.exit(f"{name} differs from big.bm")
if open("out5.pcx", "rb").read() != open("big.pcx", "rb").read():
    sys.exit("out5.pcx differs from big.pcx")
PY

python3 - "$results" "$size" <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
size = int(sys.argv[2])
floor = next(float(r[2]) for r in rows if r[1] == "floor")
peers = [(float(r[2]), r[0]) for r in rows if r[1] == "peer"]
fastest = min(peers) if peers else None
picture = size * size
print(f"Picture {size} x {size}, 256 colours ({picture / 2**20:.1f} MiB of pixels); "
      f"median wall time; peak = largest resident set")
if fastest:
    print(f"Fastest peer: {fastest[1]} ({fastest[0]:.4f} s)")
print()
print("| command | median s | peak MiB | x floor | x fastest peer | targets |")
print("|---|---:|---:|---:|---:|---|")
missed = 0
for name, group, median, peak in rows:
    m = float(median)
    kib = int(peak)
    vs_peer = m / fastest[0] if fastest else None
    verdict = ""
    if group == "suite" and size < 2048:
        verdict = "-"  # start-up costs rule small pictures; the targets are for big ones
    elif group == "suite":
        misses = []
        if m > 3 * floor:
            misses.append("floor")
        if vs_peer is not None and vs_peer > 1 / 3:
            misses.append("peer")
        if kib and kib * 1024 > 2.5 * picture:
            misses.append("memory")
        verdict = "MISSED " + ", ".join(misses) if misses else "met"
        missed += bool(misses)
    peer_text = f"{vs_peer:.3f}" if vs_peer is not None else "-"
    print(f"| {name} | {m:.4f} | {kib / 1024:.1f} | {m / floor:.2f} | {peer_text} | {verdict} |")
print()
if size < 2048:
    print("Targets (3x the floor, 1/3 of the fastest peer, 2.5x the picture in memory) are judged "
          "only for pictures of 2048 pixels a side and more.")
else:
    print("Targets: at most 3x the floor, at most 1/3 of the fastest peer's time, "
          f"peak at most 2.5x the picture ({2.5 * picture / 2**20:.1f} MiB).")
    print(f"Suite rows missing a target: {missed}")
PY

if [ "${BENCH_BATCH:-1}" != 0 ]; then
  # Batch: makefiles of N SIMPLE blocks over 64 x 64 pictures, and a WAX of N cells; the cost
  # per block should stay flat. Every run writes new files. The sizes are timed in alternating
  # rounds: this VM drifts over seconds, and medians taken a minute apart once gave growths from
  # 5.5 to 12.6 for one build, the drift and not the programs. A small batch, over in a few
  # milliseconds, runs up to 7 times per round; the cost of starting a process is taken off.
  $python "$src/bench/make_picture.py" 64 64 tile.bmp
  BLOCKS="${BENCH_BLOCKS:-100 1000 10000}" PACK="$pack" SPRPACK="$sprpack" RUNS="$runs" \
    python3 - > batch.tsv <<'PY' || exit 1
import glob, os, shutil, statistics, subprocess, sys, time

def simple(n):
    with open("batch.txt", "w", newline="\r\n") as f:
        for i in range(n):
            f.write(f"SIMPLE T{i:05d}.BM\ntile.bmp\n\n")

def cells(n):
    with open("sprite.txt", "w", newline="\r\n") as f:
        f.write("WAX SPRITE.WAX\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n")
        f.write("0: FRAMES=" + ",".join(str(k % n) for k in range(32)) + "\n")
        f.write(f"FRAMES {n}\n" + "".join(f"{k}: CELL={k}\n" for k in range(n)))
        f.write(f"CELLS {n}\n" + "".join(f"{k}: BMP=tile.bmp\n" for k in range(n)) + "\n")

cases = []  # label, blocks, folder, command, outputs
for n in map(int, os.environ["BLOCKS"].split()):
    cases.append(("gfxpack SIMPLE blocks", n, f"simple{n}", [os.environ["PACK"], "batch.txt"], "t*.bm", simple))
if os.access(os.environ["SPRPACK"], os.X_OK):
    for n in (25, 255):
        cases.append(("sprpack WAX cells", n, f"cells{n}", [os.environ["SPRPACK"], "sprite.txt"], "sprite.wax", cells))
home = os.getcwd()
for label, n, folder, cmd, outputs, writer in cases:
    os.makedirs(folder, exist_ok=True)
    shutil.copy("tile.bmp", folder)
    os.chdir(folder)
    writer(n)
    os.chdir(home)

def run(folder, cmd, outputs):
    for p in glob.glob(os.path.join(folder, outputs)):
        os.remove(p)
    t = time.perf_counter()
    subprocess.run(cmd, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t

runs = int(os.environ["RUNS"])
times = {case[2]: [] for case in cases}
start = []
for _ in range(runs):
    for label, n, folder, cmd, outputs, _ in cases:
        for _ in range(max(1, min(7, 10000 // n))):
            times[folder].append(run(folder, cmd, outputs))
            start.append(run(".", ["true"], "nothing-to-remove"))
startup = statistics.median(start)
for label, n, folder, cmd, outputs, _ in cases:
    made = glob.glob(os.path.join(folder, outputs))
    if label.startswith("gfxpack") and len(made) != n:
        sys.exit(f"the batch of {n} wrote {len(made)} BMs")
    if label.startswith("sprpack") and not made:
        sys.exit(f"the sprite makefile of {n} cells wrote no WAX")
    print(f"{label}\t{n}\t{max(statistics.median(times[folder]) - startup, 1e-6):.6f}")
PY
  python3 - <<'PY'
rows = [l.rstrip("\n").split("\t") for l in open("batch.tsv")]
print()
print("| batch | blocks | median s | ms per block | time growth / block growth |")
print("|---|---:|---:|---:|---:|")
previous = {}
for label, n, t in rows:
    n, t = int(n), float(t)
    growth = "-"
    if label in previous:
        pn, pt = previous[label]
        growth = f"{t / pt:.2f} / {n / pn:.1f}"
    previous[label] = (n, t)
    print(f"| {label} | {n} | {t:.4f} | {t * 1000 / n:.4f} | {growth} |")
print()
print("Targets: under 1 ms per block at 10,000 blocks; 10x the blocks at most 11x the time.")
PY
fi

if [ "${BENCH_MICRO:-0}" = 1 ] && [ -x "$build/bench/micro_bench" ]; then
  echo
  "$build/bench/micro_bench" --benchmark_min_time=0.2
fi
