#!/usr/bin/env bash
# Times the suite's picture conversions against two floors and the converters users already have
# (ImageMagick, netpbm, Pillow), and the makefile batch cost per block.
#
#   bench/compare.sh [SIZE] [RUNS]   SIZE x SIZE pictures (default 4096), RUNS rounds (default 9)
#
# The floors and the suite's rows of a picture, quick ones, run in rounds of their own, 4 x RUNS
# of them (BENCH_SUITE_RUNS); the peers, several times slower, in RUNS rounds. In 9 rounds the
# user-space floor's median moved by a third between the pictures of one run, for the same
# bytes: a row's ratio to it is then worth little. The PNG rows take 4 x RUNS rounds too,
# Pillow's and ImageMagick's reads among them, but for ImageMagick's PNG writer (the slowest).
#
# Four pictures, made at bench time by bench/make_picture.py, the same bytes on every run: a plasma
# fractal (ImageMagick; left out without it), the bench picture, random noise and one flat colour.
# Every row runs on each of them; the BM, FME, PCX, DELT and ANIM inputs are made by the suite's
# own programs (the ANIM holds the picture cut into 4 bands of rows, one DELT each).
# Two floors: `cat` copies in the kernel and never sees a byte ("x floor"); the user-space floor,
# bench/floor.c built here with cc -O2, reads the file into a buffer on big pages, makes one pass
# over its bytes and writes them out ("x user-space floor"), the least a converter must do. It
# writes as the suite's programs do, to a new file renamed over the old one (a failed run leaves
# the old file whole); a row beside it writes in place, truncating the old file as `cat > OUT`
# does, which spares the rename's wait for the old file's blocks.
#
# Environment:
#   BENCH_BUILD=DIR   use the programs already built in DIR (no configure, no build); without it
#                     the Release tree build-release/ is configured with GFXKIT_BENCH=ON and built
#   BENCH_BATCH=0     leave out the makefile batch tables
#   BENCH_PNG=0       leave out the PNG table
#   BENCH_BLOCKS="N.."  SIMPLE block counts of the batch (default "100 1000 10000")
#   BENCH_SUITE_RUNS=N  rounds of the quick rows: the floors, the suite's, the PNG reads and
#                     writes but ImageMagick's writer (default 4 x RUNS)
#   BENCH_MICRO=1     also run the Google Benchmark micro-benchmarks when they were built
#   BENCH_FRESH=1     remove each command's outputs before each of its runs (the floors' too), so
#                     that every run writes new files; by default each run writes over the
#                     outputs of the run before, which the floors and the suite pay alike
#   CC=COMPILER       the C compiler of the user-space floor (default cc)
#
# Needs python3 and a C compiler; uses hyperfine when present (else a timing loop) for the picture
# tables, and /usr/bin/time for peak memory; the batches are timed by python3 in alternating rounds.
# Every output is checked after the timing, so a command that failed quickly cannot pass for fast.
set -euo pipefail
size=${1:-4096}
runs=${2:-9}
suite_runs=${BENCH_SUITE_RUNS:-$((4 * runs))}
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

# The user-space floor: read into a buffer on big pages, one pass over the bytes, write out.
cc=${CC:-cc}
have "$cc" || { echo "no C compiler ($cc) for the user-space floor" >&2; exit 1; }
"$cc" -O2 -o floor "$src/bench/floor.c" || { echo "could not build bench/floor.c" >&2; exit 1; }

# The pictures, each under a two-letter tag that starts the names of its files (DOS names stay
# short): tag:kind. The plasma comes from ImageMagick; without it that picture is left out.
pictures="be:bench no:noise fl:flat"
if have convert; then
  pictures="pl:plasma $pictures"
else
  echo "no ImageMagick convert: the plasma picture is left out" >&2
fi
frames=4
[ "$size" -lt "$frames" ] && frames=$size

for entry in $pictures; do
  t=${entry%%:*} kind=${entry#*:}
  $python "$src/bench/make_picture.py" "$size" "$size" "$t.bmp" "$kind"
  # The ANIM members: the picture cut into $frames bands of whole rows, top band first.
  python3 - "$t.bmp" "$t" "$frames" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
w, h = struct.unpack_from("<ii", data, 18)
stride = (w + 3) & ~3
rows = [data[1078 + y * stride : 1078 + (y + 1) * stride] for y in range(h)][::-1]  # top first
frames = int(sys.argv[3])
with open(sys.argv[2] + "anim.txt", "w", newline="\r\n") as mk:
    mk.write(f"ANIM {sys.argv[2]}.anm {frames}\n")
    for k in range(frames):
        band = rows[k * h // frames : (k + 1) * h // frames]
        head = bytearray(data[:1078])
        struct.pack_into("<I", head, 2, 1078 + len(band) * stride)
        struct.pack_into("<i", head, 22, len(band))
        open(f"{sys.argv[2]}f{k}.bmp", "wb").write(bytes(head) + b"".join(band[::-1]))
        mk.write(f"{sys.argv[2]}f{k}.bmp\n")
    mk.write("\n")
PY
  sed "s/^ANIM $t\.anm/ANIM ${t}5.anm/" "${t}anim.txt" > "${t}5.txt"
  "$pack" "$t.bmp" "$t.bm" >/dev/null
  "$pack" /f "$t.bmp" "$t.fme" >/dev/null
  "$dump" /x "$t.bm" "$t.pcx" >/dev/null
  "$pack" /d "$t.bmp" "$t.dlt" >/dev/null
  "$pack" "${t}anim.txt" >/dev/null
  for f in "$t.bm" "$t.fme" "$t.pcx" "$t.dlt" "$t.anm"; do [ -s "$f" ] || { echo "could not make $f" >&2; exit 1; }; done
done

anim_out() { # the pictures gfxdump /a writes for ANIM $1.anm read into stem $1a
  local k names=()
  for ((k = 0; k < frames; k++)); do names+=("$(printf '%sa%03d.bmp' "$1" "$k")"); done
  echo "${names[*]}"
}

# Commands of picture $1: name | group | outputs (space-separated) | command
# (group: floor = cat, ufloor = the user-space floor, ifloor = the same writing in place, suite,
# peer)
commands_of() {
  local t=$1
  printf '%s\n' \
    "cat floor|floor|${t}c.bin|cat $t.bmp > ${t}c.bin" \
    "user-space floor|ufloor|${t}u.bin|./floor $t.bmp ${t}u.bin" \
    "user-space floor, written in place|ifloor|${t}i.bin|./floor --in-place $t.bmp ${t}i.bin" \
    "gfxpack BMP -> BM|suite|${t}1.bm|$pack $t.bmp ${t}1.bm" \
    "gfxpack PCX -> BM|suite|${t}2.bm|$pack $t.pcx ${t}2.bm" \
    "gfxpack BMP -> FME (coded)|suite|${t}3.fme|$pack /f $t.bmp ${t}3.fme" \
    "gfxpack BMP -> DELT|suite|${t}4.dlt|$pack /d $t.bmp ${t}4.dlt" \
    "gfxpack $frames BMPs -> ANIM|suite|${t}5.anm|$pack ${t}5.txt" \
    "gfxdump BM -> BMP|suite|${t}6.bmp|$dump $t.bm ${t}6.bmp" \
    "gfxdump BM -> PCX|suite|${t}7.pcx|$dump /x $t.bm ${t}7.pcx" \
    "gfxdump FME -> BMP|suite|${t}8.bmp|$dump $t.fme ${t}8.bmp" \
    "gfxdump DELT -> BMP|suite|${t}9.bmp|$dump $t.dlt ${t}9.bmp" \
    "gfxdump ANIM -> $frames BMPs|suite|$(anim_out "$t")|$dump /a $t.anm ${t}a.bmp"
  if have convert; then
    printf '%s\n' "ImageMagick BMP -> PCX|peer|${t}im.pcx|convert $t.bmp ${t}im.pcx" \
      "ImageMagick PCX -> BMP|peer|${t}im.bmp|convert $t.pcx BMP3:${t}im.bmp"
  fi
  if have bmptopnm && have ppmtopcx; then
    printf '%s\n' "netpbm BMP -> PCX|peer|${t}nb.pcx|bmptopnm $t.bmp 2>/dev/null | ppmtopcx > ${t}nb.pcx 2>/dev/null" \
      "netpbm PCX -> BMP|peer|${t}nb.bmp|pcxtoppm $t.pcx 2>/dev/null | ppmtobmp -bpp 8 > ${t}nb.bmp 2>/dev/null"
  fi
  if $python -c "import PIL" 2>/dev/null; then
    printf '%s\n' "Pillow BMP -> PCX|peer|${t}pil.pcx|$python -c 'from PIL import Image; Image.open(\"$t.bmp\").save(\"${t}pil.pcx\")'" \
      "Pillow PCX -> BMP|peer|${t}pil.bmp|$python -c 'from PIL import Image; Image.open(\"$t.pcx\").save(\"${t}pil.bmp\")'"
  fi
}

# Median wall times in seconds, one line each, of running the commands "$@" through bash $rounds
# times each; with BENCH_FRESH=1 each command's outputs (in the array timed_prepares) are removed
# untimed before each of its runs, so that every run writes new files. The runs go in rounds, one
# run of every command a round, and every other round in the reverse order: this VM's speed
# drifts over seconds (the user-space floor's time once differed by 3/4 from one picture to the
# next for the same bytes), and all the runs of one command one after another would take its
# time and its floor's at different moments.
medians_of() {
  local n=$# round k i p cmd prepare s e order list extra
  : > times.txt
  if have hyperfine; then
    # Round 0 fills the page cache; hyperfine subtracts the cost of starting bash itself.
    for ((round = 0; round <= rounds; round++)); do
      order=()
      for ((k = 0; k < n; k++)); do
        if ((round % 2 == 0)); then order+=("$k"); else order+=("$((n - 1 - k))"); fi
      done
      list=() extra=()
      for k in "${order[@]}"; do
        list+=("${@:k+1:1}")
        p=${timed_prepares[k]:-}
        [ -n "$p" ] && extra+=(--prepare "$p")
      done
      hyperfine --shell=bash --runs 1 "${extra[@]}" --style none --export-json t.json -- "${list[@]}" \
        >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; return 1; }
      ((round == 0)) && continue
      python3 - "${order[@]}" >> times.txt <<'TIMES'
import json, sys
for k, r in zip(sys.argv[1:], json.load(open("t.json"))["results"]):
    print(k, r["times"][0])
TIMES
    done
  else
    for ((round = 0; round <= rounds; round++)); do
      for ((k = 0; k < n; k++)); do
        i=$k
        ((round % 2 == 1)) && i=$((n - 1 - k))
        cmd=${@:i+1:1} prepare=${timed_prepares[i]:-}
        [ -n "$prepare" ] && bash -c "$prepare"
        s=$(date +%s.%N); bash -c "$cmd" >/dev/null 2>&1; e=$(date +%s.%N)
        ((round == 0)) || echo "$i $(python3 -c "print($e-$s)")" >> times.txt
      done
    done
  fi
  python3 - "$n" <<'MEDIANS'
import statistics, sys
times = [[] for _ in range(int(sys.argv[1]))]
for line in open("times.txt"):
    k, t = line.split()
    times[int(k)].append(float(t))
for t in times:
    print(statistics.median(t))
MEDIANS
}

# The medians of the rows in the arrays cmds and prepares, into the array medians: the rows whose
# entry in the array sets is quick in $suite_runs rounds of their own, the slow ones in $runs.
time_rows() {
  local set i k picked list got
  medians=()
  for set in quick slow; do
    picked=() list=() timed_prepares=()
    for i in "${!cmds[@]}"; do
      if [ "${sets[i]}" = $set ]; then
        picked+=("$i") list+=("${cmds[i]}") timed_prepares+=("${prepares[i]}")
      fi
    done
    [ "${#list[@]}" = 0 ] && continue
    rounds=$runs
    [ $set = quick ] && rounds=$suite_runs
    mapfile -t got < <(medians_of "${list[@]}")
    [ "${#got[@]}" = "${#list[@]}" ] || return 1
    for k in "${!picked[@]}"; do medians[picked[k]]=${got[k]}; done
  done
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

# One picture at a time, its floors first, so that the rows of a picture are timed together.
results=results.tsv
: > "$results"
for entry in $pictures; do
  t=${entry%%:*} kind=${entry#*:}
  names=() groups=() outputs=() cmds=() prepares=()
  while IFS='|' read -r name group output cmd; do
    names+=("$name") groups+=("$group") outputs+=("$output") cmds+=("$cmd")
    # shellcheck disable=SC2086 # the outputs are a list of words
    rm -f $output
    prepare=
    [ "${BENCH_FRESH:-0}" = 1 ] && prepare="rm -f $output"
    prepares+=("$prepare")
  done < <(commands_of "$t")
  # The quick rows (the floors and the suite's) in their rounds, the peers in theirs.
  sets=()
  for i in "${!cmds[@]}"; do
    sets+=(quick)
    [ "${groups[i]}" = peer ] && sets[i]=slow
  done
  time_rows || { echo "timing the $kind picture failed" >&2; exit 1; }
  for i in "${!cmds[@]}"; do
    for f in ${outputs[i]}; do [ -s "$f" ] || { echo "${names[i]} wrote no $f" >&2; exit 1; }; done
    peak=$(peak_of "${cmds[i]}")
    printf '%s\t%s\t%s\t%s\t%s\n' "$kind" "${names[i]}" "${groups[i]}" "${medians[i]}" "$peak" >> "$results"
  done
done

# The suite's outputs must hold the picture: the game files are those made before the timing,
# the BMPs hold its pixels (a DELT's picture ends at its last stored pixel: what it leaves out
# must be background, colour 0).
# shellcheck disable=SC2086 # one argument per picture
python3 - "$frames" $pictures <<'PY'
import struct, sys

def rows_of(name):
    data = open(name, "rb").read()
    w, h = struct.unpack_from("<ii", data, 18)
    stride = (w + 3) & ~3
    return w, [data[1078 + y * stride : 1078 + y * stride + w] for y in range(h)][::-1]  # top first

def holds(name, w, rows):
    gw, got = rows_of(name)
    if gw > w or len(got) > len(rows):
        return False
    if any(got[y] != rows[y][:gw] for y in range(len(got))):
        return False
    return all(not any(r[gw:]) for r in rows[: len(got)]) and all(not any(r) for r in rows[len(got):])

frames = int(sys.argv[1])
for entry in sys.argv[2:]:
    t = entry.split(":")[0]
    same = lambda a, b: open(a, "rb").read() == open(b, "rb").read()
    for out, made in ((f"{t}1.bm", f"{t}.bm"), (f"{t}2.bm", f"{t}.bm"), (f"{t}3.fme", f"{t}.fme"),
                      (f"{t}4.dlt", f"{t}.dlt"), (f"{t}5.anm", f"{t}.anm"), (f"{t}7.pcx", f"{t}.pcx"),
                      (f"{t}c.bin", f"{t}.bmp"), (f"{t}u.bin", f"{t}.bmp"),
                      (f"{t}i.bin", f"{t}.bmp")):
        if not same(out, made):
            sys.exit(f"{out} differs from {made}")
    w, rows = rows_of(f"{t}.bmp")
    for out in (f"{t}6.bmp", f"{t}8.bmp"):
        gw, got = rows_of(out)
        if (gw, got) != (w, rows):
            sys.exit(f"{out} does not hold the pixels of {t}.bmp")
    if not holds(f"{t}9.bmp", w, rows):
        sys.exit(f"{t}9.bmp does not hold the pixels of {t}.bmp")
    for k in range(frames):
        fw, band = rows_of(f"{t}f{k}.bmp")
        if not holds(f"{t}a{k:03d}.bmp", fw, band):
            sys.exit(f"{t}a{k:03d}.bmp does not hold the pixels of {t}f{k}.bmp")
PY

python3 - "$results" "$size" "$suite_runs" "$runs" <<'PY'
import sys
lines = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
size = int(sys.argv[2])
suite_runs, peer_runs = sys.argv[3], sys.argv[4]
picture = size * size
judged = size >= 2048  # start-up costs rule small pictures; the targets are for big ones
kinds = list(dict.fromkeys(l[0] for l in lines))
print(f"Pictures {size} x {size}, 256 colours ({picture / 2**20:.1f} MiB of pixels each): "
      + ", ".join(kinds) + f"; median wall time of {suite_runs} rounds (the floors and the suite's rows)"
      f" or {peer_runs} (the peers); peak = largest resident set")
summary = {}  # suite row name -> {kind: (x user floor, peak KiB)}
missed = {"user-space floor": 0, "peer": 0, "memory": 0}
for kind in kinds:
    rows = [l[1:] for l in lines if l[0] == kind]
    floor = max(next(float(r[2]) for r in rows if r[1] == "floor"), 1e-6)
    ufloor = max(next(float(r[2]) for r in rows if r[1] == "ufloor"), 1e-6)
    peers = [(float(r[2]), r[0]) for r in rows if r[1] == "peer"]
    fastest = min(peers) if peers else None
    print()
    print(f"### {kind}")
    print()
    if fastest:
        print(f"Fastest peer: {fastest[1]} ({fastest[0]:.4f} s)")
        print()
    print("| command | median s | peak MiB | x floor | x user-space floor | x fastest peer | targets |")
    print("|---|---:|---:|---:|---:|---:|---|")
    for name, group, median, peak in rows:
        m, kib = float(median), int(peak)
        vs_peer = m / fastest[0] if fastest else None
        verdict = ""
        if group == "suite":
            summary.setdefault(name, {})[kind] = (m / ufloor, kib)
            if not judged:
                verdict = "-"
            else:
                misses = []
                if m > 1.5 * ufloor:
                    misses.append("user-space floor")
                if vs_peer is not None and vs_peer > 1 / 3:
                    misses.append("peer")
                if kib and kib * 1024 > 1.3 * picture:
                    misses.append("memory")
                for miss in misses:
                    missed[miss] += 1
                verdict = "MISSED " + ", ".join(misses) if misses else "met"
        peer_text = f"{vs_peer:.3f}" if vs_peer is not None else "-"
        print(f"| {name} | {m:.4f} | {kib / 1024:.1f} | {m / floor:.2f} | {m / ufloor:.2f} | {peer_text} | {verdict} |")

print()
print("### Suite rows, x user-space floor on each picture")
print()
print("| command | " + " | ".join(kinds) + " | peak MiB |")
print("|---|" + "---:|" * len(kinds) + "---:|")
for name, by_kind in summary.items():
    ratios = " | ".join(f"{by_kind[k][0]:.2f}" if k in by_kind else "-" for k in kinds)
    peaks = [by_kind[k][1] / 1024 for k in kinds if k in by_kind]
    low, high = f"{min(peaks):.1f}", f"{max(peaks):.1f}"
    span = low if low == high else f"{low} to {high}"
    print(f"| {name} | {ratios} | {span} |")
print()
if not judged:
    print("Targets (1.5x the user-space floor, 1/3 of the fastest peer, 1.3x the picture in memory) are "
          "judged only for pictures of 2048 pixels a side and more.")
else:
    print("Targets: at most 1.5x the user-space floor, at most 1/3 of the fastest peer's time, "
          f"peak at most 1.3x the picture ({1.3 * picture / 2**20:.1f} MiB).")
    rows = sum(len(v) for v in summary.values())
    print("Suite rows (of %d) missing a target: %d above 1.5x the user-space floor, %d above 1/3 of the "
          "fastest peer, %d above 1.3x the picture in memory"
          % (rows, missed["user-space floor"], missed["peer"], missed["memory"]))
PY

# PNG: reading an indexed and an RGB PNG and writing an indexed one, on the bench picture, beside
# Pillow and ImageMagick. The indexed PNG is GFXDUMP's own; the RGB one holds the same colours
# (Pillow writes it, else ImageMagick) and is mapped to the picture's palette given as a PLT.
if [ "${BENCH_PNG:-1}" != 0 ] && [ -x "$pack" ] && "$dump" /p be.bm bep.png >/dev/null && [ -s bep.png ]; then
  python3 - be.bmp bepal.plt <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
table = data[54:54 + 1024]
open(sys.argv[2], "wb").write(bytes((0, 255)) + bytes(table[4 * i + k] for i in range(256) for k in (2, 1, 0)))
PY
  rgb=
  if $python -c "import PIL" 2>/dev/null; then
    $python -c 'from PIL import Image; Image.open("be.bmp").convert("RGB").save("ber.png")' && rgb=ber.png
  elif have convert; then
    convert be.bmp PNG24:ber.png && rgb=ber.png
  fi
  # Every row but ImageMagick's PNG writer (the slowest by far) is quick enough for $suite_runs rounds.
  names=() cmds=() outputs=() prepares=() sets=()
  row() { names+=("$1") outputs+=("$2") cmds+=("$3") prepares+=("") sets+=("${4:-quick}"); }
  row "gfxpack indexed PNG -> BM" bep1.bm "$pack bep.png bep1.bm"
  if [ -n "$rgb" ]; then
    row "gfxpack RGB PNG -> BM (mapped to the PLT)" bep2.bm "$pack ber.png bep2.bm bepal.plt"
    # With no palette named, GFXPACK reads the whole picture and stops at the missing palette:
    # the read alone, beside Pillow's (the DOS console ends with status 0 after that error).
    row "RGB PNG read alone: gfxpack with no palette (stops after reading)" - "$pack --dos ber.png bep4.bm"
  fi
  row "gfxdump BM -> indexed PNG" bep3.png "$dump /p be.bm bep3.png"
  if $python -c "import PIL" 2>/dev/null; then
    row "Pillow indexed PNG read" - "$python -c 'from PIL import Image; Image.open(\"bep.png\").load()'"
    if [ -n "$rgb" ]; then row "Pillow RGB PNG read" - "$python -c 'from PIL import Image; Image.open(\"ber.png\").load()'"; fi
    row "Pillow BMP -> indexed PNG" bepil.png "$python -c 'from PIL import Image; Image.open(\"be.bmp\").save(\"bepil.png\")'"
  fi
  if have convert; then
    row "ImageMagick indexed PNG read" - "convert bep.png null:"
    if [ -n "$rgb" ]; then row "ImageMagick RGB PNG read" - "convert ber.png null:"; fi
    row "ImageMagick BMP -> indexed PNG" beim.png "convert be.bmp PNG8:beim.png" slow
  fi
  time_rows || { echo "timing the PNG rows failed" >&2; exit 1; }
  cmp -s bep1.bm be.bm || { echo "gfxpack indexed PNG -> BM did not give the BM back" >&2; exit 1; }
  echo
  echo "### PNG, the bench picture ($size x $size)"
  echo
  echo "| command | median s | output bytes |"
  echo "|---|---:|---:|"
  for i in "${!cmds[@]}"; do
    bytes=-
    if [ "${outputs[i]}" != - ]; then
      [ -s "${outputs[i]}" ] || { echo "${names[i]} wrote no ${outputs[i]}" >&2; exit 1; }
      bytes=$(stat -c %s "${outputs[i]}")
    fi
    printf '| %s | %.4f | %s |\n' "${names[i]}" "${medians[i]}" "$bytes"
  done
  echo
  echo "Targets: PNG reads at least 2x faster than Pillow's; the indexed PNG written at least 2x faster"
  echo "than Pillow, no more than 10% larger than Pillow's default."
  if $python -c "import PIL" 2>/dev/null; then
    # The file sizes on every picture, ours against Pillow's default.
    echo
    echo "| picture | gfxdump /p bytes | Pillow bytes | ours / Pillow |"
    echo "|---|---:|---:|---:|"
    for entry in $pictures; do
      t=${entry%%:*} kind=${entry#*:}
      "$dump" /p "$t.bm" "${t}sz.png" >/dev/null
      $python -c "from PIL import Image; Image.open('$t.bmp').save('${t}szpil.png')"
      ours=$(stat -c %s "${t}sz.png") theirs=$(stat -c %s "${t}szpil.png")
      printf '| %s | %s | %s | %.3f |\n' "$kind" "$ours" "$theirs" "$(python3 -c "print($ours / $theirs)")"
    done
  fi
fi

if [ "${BENCH_BATCH:-1}" != 0 ]; then
  # Batch: makefiles of N SIMPLE blocks over 64 x 64 pictures, and a WAX of N cells; the cost
  # per block should stay flat. Every run writes new files. The sizes are timed in alternating
  # rounds: this VM drifts over seconds, and medians taken a minute apart once gave growths from
  # 5.5 to 12.6 for one build, the drift and not the programs. A small batch runs up to 7 times
  # per round; the cost of starting a process is taken off.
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
  "$build/bench/micro_bench" --benchmark_min_time=0.05
fi
