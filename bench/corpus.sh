#!/usr/bin/env bash
# One process per file on a game-sized GOB: what a conversion costs in a folder of thousands of
# entries against the same conversion in a folder of two, and the loop that converts every
# member of the GOB to PNG, one process a member.
#
#   bench/corpus.sh [RUNS] [ROUNDS]   RUNS runs of each single conversion a round (default 100),
#                                     ROUNDS rounds (default 3)
#
# The GOB is built by bench/make_corpus.py with the programs (1,850 members, 2,680 pictures) and
# split by gfxdump into a folder of its members.
#
# The single conversions: a 64 x 64 BM to PNG (gfxdump /p), a 256 x 256 one, a 320 x 200 one
# (made for the run: the corpus has none) and a WAX of 8 cells to PNG (sprdump /p), each in a
# folder of its own (the input and its outputs) and in the loop's output folder of 2,680
# pictures, where the input was copied; each with its outputs there from the run before
# ("output there") and removed before every run ("new output"). The rounds alternate which
# folder goes first; a row is the median of every run of every round.
# The loop: every member converted by gfxdump /p (BMs, FMEs, DELTs, ANIMs) or sprdump /p (WAXes)
# into one folder, first with no output there, then again over its own outputs.
#
# Environment:
#   BENCH_BUILD=DIR   the programs built in DIR; without it build-release/ is configured (Release)
#                     and built
#   BENCH_SMALL=1     the small mix of make_corpus.py (186 members), for a quick check
#   BENCH_LOOP=0      leave out the loop's second pass
#   BENCH_KEEP=DIR    keep the corpus and the loop's outputs in DIR (it must not exist)
#
# Needs hyperfine, and python3 with numpy (the system's /usr/bin/python3 when the first python3
# has none).
set -euo pipefail
runs=${1:-100}
rounds=${2:-3}
src=$(cd "$(dirname "$0")/.." && pwd)
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 1; }
python=python3
if ! python3 -c "import numpy" 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
$python -c "import numpy" 2>/dev/null || { echo "needs python3 with numpy" >&2; exit 1; }

if [ -n "${BENCH_BUILD:-}" ]; then
  build=$(cd "$BENCH_BUILD" && pwd)
else
  build=$src/build-release
  mkdir -p "$build"
  echo "Building the Release programs in $build (log: $build/corpus-build.log)" >&2
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF &&
      cmake --build "$build" -j4; } >"$build/corpus-build.log" 2>&1 || { tail -30 "$build/corpus-build.log" >&2; exit 1; }
fi
for p in gfxpack gfxdump sprpack sprdump; do [ -x "$build/$p" ] || { echo "no $build/$p" >&2; exit 1; }; done

if [ -n "${BENCH_KEEP:-}" ]; then
  mkdir "$BENCH_KEEP"
  work=$(cd "$BENCH_KEEP" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
small=
[ "${BENCH_SMALL:-0}" = 1 ] && small=--small
$python "$src/bench/make_corpus.py" "$build" corpus $small
mkdir members out
"$build/gfxdump" --posix corpus/game.gob members >/dev/null
members=$(ls members | wc -l)

# Every member to PNG, one process each, into out/: prints the seconds it took and the files in
# out/ afterwards.
loop() {
  python3 - "$build" <<'PY'
import os, subprocess, sys, time
build = sys.argv[1]
commands = []
for name in sorted(os.listdir("members")):
    stem, ext = os.path.splitext(name)
    program = "sprdump" if ext == ".wax" else "gfxdump"
    target = f"out/{stem}" if ext == ".wax" else f"out/{stem}.png"
    commands.append([f"{build}/{program}", "--posix", "/p", f"members/{name}", target])
start = time.perf_counter()
for c in commands:
    if subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        sys.exit(f"failed: {' '.join(c)}")
print(f"{time.perf_counter() - start:.3f} {len(os.listdir('out'))}")
PY
}
# The loop fills out/ for the single conversions too; the second pass only with BENCH_LOOP.
read -r first pictures < <(loop)
again=
if [ "${BENCH_LOOP:-1}" != 0 ]; then read -r again _ < <(loop); fi

# A BM of each size, found by its header (width and height at offsets 4 and 6).
pick_bm() {
  python3 - "$1" <<'PY'
import os, struct, sys
side = int(sys.argv[1])
for name in sorted(os.listdir("members")):
    if name.startswith("w") and name.endswith(".bm"):
        w, h = struct.unpack_from("<HH", open(f"members/{name}", "rb").read(8), 4)
        if (w, h) == (side, side):
            print(name)
            break
PY
}
bm64=$(pick_bm 64)
bm256=$(pick_bm 256)
[ -n "$bm64" ] && [ -n "$bm256" ] || { echo "no BM of 64 x 64 or 256 x 256 in the corpus" >&2; exit 1; }
# The game's full-screen size, which no member of the corpus has: the bench picture of
# bench/make_picture.py as a 320 x 200 BM, made after the loops.
$python "$src/bench/make_picture.py" 320 200 screen.bmp
"$build/gfxpack" --posix screen.bmp members/screen.bm >/dev/null
rm screen.bmp
cases="bm64 bm256 bm320 wax"
: > times.txt
: > entries.txt
# Each case: the member, the command run in its folder, and the outputs it leaves there.
declare -A member command outputs
member[bm64]=$bm64 member[bm256]=$bm256 member[bm320]=screen.bm member[wax]=s0.wax
for c in $cases; do
  stem=${member[$c]%.*}
  if [ "$c" = wax ]; then
    command[$c]="$build/sprdump --posix /p ${member[$c]} q$stem"
    outputs[$c]=$(printf "q${stem}%03d.png " 0 1 2 3 4 5 6 7)
  else
    command[$c]="$build/gfxdump --posix /p ${member[$c]} q$stem.png"
    outputs[$c]=q$stem.png
  fi
  mkdir "small_$c"
  for folder in "small_$c" out; do cp "members/${member[$c]}" "$folder/"; done
done
# The entries of each folder with the inputs and outputs in it.
for c in $cases; do (cd "small_$c" && ${command[$c]} >/dev/null) && (cd out && ${command[$c]} >/dev/null); done
for c in $cases; do echo "$c small $(ls "small_$c" | wc -l)" >> entries.txt; done
echo "- out $(ls out | wc -l)" >> entries.txt
for ((round = 0; round < rounds; round++)); do
  for c in $cases; do
    order="small_$c out"
    ((round % 2 == 1)) && order="out small_$c"
    for folder in $order; do
      for fresh in 0 1; do
        prepare=()
        [ "$fresh" = 1 ] && prepare=(--prepare "rm -f ${outputs[$c]}")
        (cd "$folder" && hyperfine -N --runs "$runs" --warmup 5 "${prepare[@]}" --style none \
          --export-json "$work/t.json" -- "${command[$c]}" >/dev/null 2>"$work/hyperfine.err") ||
          { cat hyperfine.err >&2; exit 1; }
        python3 - "$c" "${folder%%_*}" "$fresh" >> times.txt <<'PY'
import json, sys
for t in json.load(open("t.json"))["results"][0]["times"]:
    print(*sys.argv[1:], t)
PY
      done
    done
  done
done

python3 - "$members" "${pictures:-0}" "${first:-}" "${again:-}" "$runs" "$rounds" <<'PY'
import statistics, sys
members, pictures, first, again, runs, rounds = sys.argv[1:]
times = {}
for line in open("times.txt"):
    c, folder, fresh, t = line.split()
    times.setdefault((c, folder, fresh), []).append(float(t))
entries = {}
for line in open("entries.txt"):
    c, folder, n = line.split()
    entries[(c, folder)] = int(n)
big = entries[("-", "out")]
names = {"bm64": "gfxdump 64 x 64 BM -> PNG", "bm256": "gfxdump 256 x 256 BM -> PNG",
         "bm320": "gfxdump 320 x 200 BM -> PNG", "wax": "sprdump WAX of 8 cells -> 8 PNGs"}
print(f"### One conversion: its own folder against one of {big} entries")
print()
print(f"Median of {rounds} rounds of {runs} runs (hyperfine -N), ms.")
print()
print("| conversion | output | folder of | ms | folder of | ms | big / small |")
print("|---|---|---:|---:|---:|---:|---:|")
for c in ("bm64", "bm256", "bm320", "wax"):
    for fresh, label in (("0", "there"), ("1", "new")):
        a = statistics.median(times[(c, "small", fresh)]) * 1e3
        b = statistics.median(times[(c, "out", fresh)]) * 1e3
        print(f"| {names[c]} | {label} | {entries[(c, 'small')]} | {a:.3f} | {big} | {b:.3f} | {b / a:.2f} |")
print()
print("Target: at most 1.2x in the big folder.")
if first:
    print()
    print(f"### Every member to PNG, one process each ({members} members, {pictures} pictures)")
    print()
    print("| pass | s | ms per member |")
    print("|---|---:|---:|")
    print(f"| new outputs | {float(first):.2f} | {float(first) * 1e3 / int(members):.2f} |")
    if again:
        print(f"| over its own outputs | {float(again):.2f} | {float(again) * 1e3 / int(members):.2f} |")
PY
