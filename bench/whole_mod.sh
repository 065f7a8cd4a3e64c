#!/usr/bin/env bash
# A whole mod each way: a game-sized GOB to a tree of pictures and makefiles in one command
# (gfxdump /r) and back (gfxpack on the tree's top makefile), against a loop of one process per
# member each way and against Pillow converting the same pictures.
#
#   bench/whole_mod.sh [ROUNDS] [RUNS]   ROUNDS rounds (default 3) of RUNS runs (default 3) of
#                                        each command; the rounds alternate the commands' order
#                                        and a row is the median of every run of every round
#
# The GOB is built by bench/make_corpus.py with the programs (1,850 members, 2,680 pictures) in
# a folder of the script's own. Timed, each with its outputs removed before every run:
#   - gfxdump /r/p, /r and /r/x: the GOB to a tree of PNG, BMP and PCX pictures;
#   - bench/pillow_tree.py: Pillow's Image.open(bmp).save(png) of every BMP of the BMP tree, in
#     one process and in a pool of a process a core (it reads no GOB and writes no makefile);
#   - gfxpack TREE/corpus.txt on each tree: every member and the GOB rebuilt, once with every
#     file the dump did not write removed first and once over its own outputs (nothing changed
#     since the rebuild before); each rebuilt GOB is compared with the original (cmp) and the
#     run fails if one differs;
#   - the loops (ROUNDS passes, timed in Python): every member to PNG by its own gfxdump /p or
#     sprdump /p process into one folder (as bench/corpus.sh), and every member of the PNG tree
#     packed by its own gfxpack or sprpack process in its folder, then one gfxpack for the GOB.
# Then one PNG dump and one rebuild run under strace -c -f (when strace is there) for their
# system calls, and the table is printed (markdown).
#
# Environment:
#   BENCH_BUILD=DIR   the programs built in DIR; without it build-release/ is configured (Release)
#                     and built
#   BENCH_SMALL=1     the small mix of make_corpus.py (186 members), for a quick check
#   BENCH_JOBS=N      the processes of Pillow's pool (default: the cores, nproc)
#   BENCH_OPTIONS=... options put after --posix in the timed gfxdump /r and gfxpack runs (not
#                     the loops'), such as a number of jobs
#   BENCH_KEEP=DIR    keep the corpus, the trees and the raw times in DIR (it must not exist)
#
# Needs hyperfine, and a python3 with numpy and Pillow (the system's /usr/bin/python3 when the
# first python3 lacks them).
set -euo pipefail
rounds=${1:-3}
runs=${2:-3}
src=$(cd "$(dirname "$0")/.." && pwd)
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 1; }
python=python3
if ! python3 -c "import numpy, PIL" 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
$python -c "import numpy, PIL" 2>/dev/null || { echo "needs python3 with numpy and Pillow" >&2; exit 1; }
jobs=${BENCH_JOBS:-$(nproc)}
options=${BENCH_OPTIONS:-}

if [ -n "${BENCH_BUILD:-}" ]; then
  build=$(cd "$BENCH_BUILD" && pwd)
else
  build=$src/build-release
  mkdir -p "$build"
  echo "Building the Release programs in $build (log: $build/whole-mod-build.log)" >&2
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF &&
      cmake --build "$build" -j4 --target gfxpack gfxdump sprpack sprdump; } >"$build/whole-mod-build.log" 2>&1 ||
    { tail -30 "$build/whole-mod-build.log" >&2; exit 1; }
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
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
small=
[ "${BENCH_SMALL:-0}" = 1 ] && small=--small
echo "Building the corpus in $work" >&2
$python "$src/bench/make_corpus.py" "$build" made $small >&2
mv made/game.gob corpus.gob
rm -rf made
gob_bytes=$(stat -c %s corpus.gob)

# The three trees, kept as they were dumped: the rebuild's runs start from these files alone.
declare -A switch=([png]=/r/p [bmp]=/r [pcx]=/r/x)
for kind in png bmp pcx; do
  "$build/gfxdump" --posix "${switch[$kind]}" corpus.gob "tree_$kind" >/dev/null
  find "tree_$kind" -type f | sort > "tree_$kind.list"
done
members=$(awk '$1 == "GOB" {print $3; exit}' tree_png/corpus.txt)
pictures=$(grep -c '\.png$' tree_png.list || true)
png_bytes=$(find tree_png -name '*.png' -printf '%s\n' | awk '{s += $1} END {print s}')
# Removes from a tree every file its dump did not write.
cat > restore.sh <<'SH'
#!/usr/bin/env bash
set -euo pipefail
comm -13 "$1.list" <(find "$1" -type f | sort) | tr '\n' '\0' | xargs -0 -r rm -f
SH
chmod +x restore.sh

# Each command: a name, the command line, the preparation before every run ('-' for none; the
# warm-up run leaves a rebuild's outputs there for the runs over them).
names=() lines=() prepares=()
add() { names+=("$1"); lines+=("$2"); prepares+=("$3"); }
for kind in png bmp pcx; do
  add "dump_$kind" "$build/gfxdump --posix $options ${switch[$kind]} corpus.gob out_$kind" "rm -rf out_$kind"
done
add pillow_1 "$python $src/bench/pillow_tree.py tree_bmp out_pillow" "rm -rf out_pillow"
add pillow_pool "$python $src/bench/pillow_tree.py tree_bmp out_pool -j $jobs" "rm -rf out_pool"
for kind in png bmp pcx; do
  add "pack_$kind" "$build/gfxpack --posix $options tree_$kind/corpus.txt" "./restore.sh tree_$kind"
  add "again_$kind" "$build/gfxpack --posix $options tree_$kind/corpus.txt" -
done
: > times.txt
for ((round = 0; round < rounds; round++)); do
  order=$(seq 0 $((${#names[@]} - 1)))
  ((round % 2 == 1)) && order=$(seq $((${#names[@]} - 1)) -1 0)
  for i in $order; do
    prepare=()
    [ "${prepares[$i]}" != - ] && prepare=(--prepare "${prepares[$i]}")
    hyperfine -N --runs "$runs" --warmup 1 "${prepare[@]}" --style none --export-json t.json \
      -- "${lines[$i]}" >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
    python3 - "${names[$i]}" >> times.txt <<'PY'
import json, sys
for t in json.load(open("t.json"))["results"][0]["times"]:
    print(sys.argv[1], t)
PY
  done
done

# The rebuilt GOBs are the original's bytes; Pillow's PNGs and the suite's hold the same indices.
identical=
for kind in png bmp pcx; do
  ./restore.sh "tree_$kind"
  "$build/gfxpack" --posix "tree_$kind/corpus.txt" >pack.log 2>&1 || { cat pack.log >&2; exit 1; }
  cmp corpus.gob "tree_$kind/corpus.gob" >&2 || { echo "the GOB rebuilt from the $kind tree differs" >&2; exit 1; }
  identical+="$kind "
done
$python "$src/bench/pillow_tree.py" --check tree_bmp out_pillow out_pool out_png >&2
pillow_bytes=$(find out_pillow -name '*.png' -printf '%s\n' | awk '{s += $1} END {print s}')

# The loops. The dump loop: every member split out of the GOB, then a process a member into
# one folder. The pack loop: a process a member in its folder of the PNG tree, then the GOB
# block of the top makefile alone.
mkdir members
"$build/gfxdump" --posix corpus.gob members >/dev/null
sed -n '/^GOB /,$p' tree_png/corpus.txt > tree_png/gob-only.txt
{ cat tree_png.list; echo tree_png/gob-only.txt; } | sort > tree_png.list.new && mv tree_png.list.new tree_png.list
ROUNDS=$rounds BUILD=$build python3 - >> times.txt <<'PY'
import os, shutil, subprocess, sys, time

build, rounds = os.environ["BUILD"], int(os.environ["ROUNDS"])

dumps = []
for name in sorted(os.listdir("members")):
    stem, ext = os.path.splitext(name)
    program = "sprdump" if ext == ".wax" else "gfxdump"
    target = f"out_loop/{stem}" if ext == ".wax" else f"out_loop/{stem}.png"
    dumps.append(([f"{build}/{program}", "--posix", "/p", f"members/{name}", target], "."))
packs = []
for line in open("tree_png/corpus.txt"):
    if line.startswith("MAKE "):
        makefile = line.split(None, 1)[1].strip()
        folder, file = os.path.split(makefile)
        program = "sprpack" if folder.lower().endswith(".wax") else "gfxpack"
        packs.append(([f"{build}/{program}", "--posix", file], f"tree_png/{folder}"))
packs.append(([f"{build}/gfxpack", "--posix", "gob-only.txt"], "tree_png"))


def run(commands):
    start = time.perf_counter()
    for c, cwd in commands:
        if subprocess.run(c, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            sys.exit(f"failed in {cwd}: {' '.join(c)}")
    return time.perf_counter() - start


for r in range(rounds):
    for which in (("dump", "pack") if r % 2 == 0 else ("pack", "dump")):
        if which == "dump":
            shutil.rmtree("out_loop", ignore_errors=True)
            os.mkdir("out_loop")
            print("loop_dump", run(dumps))
        else:
            subprocess.run(["./restore.sh", "tree_png"], check=True)
            print("loop_pack", run(packs))
PY
cmp corpus.gob tree_png/corpus.gob >&2 || { echo "the GOB of the pack loop differs" >&2; exit 1; }
loop_pictures=$(ls out_loop | grep -c '\.png$' || true)

# System calls of one PNG dump and one rebuild.
: > calls.txt
if command -v strace >/dev/null; then
  rm -rf out_png
  strace -c -f -o strace_dump.txt "$build/gfxdump" --posix $options /r/p corpus.gob out_png >/dev/null
  ./restore.sh tree_png
  strace -c -f -o strace_pack.txt "$build/gfxpack" --posix $options tree_png/corpus.txt >/dev/null 2>&1
  for which in dump pack; do
    awk -v w="$which" 'NF >= 5 && $4 ~ /^[0-9]+$/ && $NF != "total" {print w, $NF, $4}' "strace_$which.txt" >> calls.txt
  done
fi
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$members" "$pictures" "$gob_bytes" "$png_bytes" "$pillow_bytes" "$jobs" "$rounds" "$runs" \
  "$load_start" "$load_end" "$identical" "$loop_pictures" "$options" <<'PY'
import statistics, sys
(members, pictures, gob_bytes, png_bytes, pillow_bytes, jobs, rounds, runs, load_start, load_end,
 identical, loop_pictures, options) = sys.argv[1:]
members, pictures, jobs = int(members), int(pictures), int(jobs)
times = {}
for line in open("times.txt"):
    name, t = line.split()
    times.setdefault(name, []).append(float(t))
med = {k: statistics.median(v) for k, v in times.items()}
one, pool = med["pillow_1"], med["pillow_pool"]
rows = [
    ("dump_png", "`gfxdump /r/p corpus.gob tree` (PNG)"),
    ("dump_bmp", "`gfxdump /r corpus.gob tree` (BMP)"),
    ("dump_pcx", "`gfxdump /r/x corpus.gob tree` (PCX)"),
    ("pillow_1", "Pillow BMP -> PNG, one process (`pillow_tree.py tree_bmp out`)"),
    ("pillow_pool", f"Pillow BMP -> PNG, pool of {jobs} (`pillow_tree.py tree_bmp out -j {jobs}`)"),
    ("loop_dump", "loop: `gfxdump /p` or `sprdump /p` a member, into one folder"),
    ("pack_png", "`gfxpack tree/corpus.txt`, PNG tree, outputs removed"),
    ("again_png", "`gfxpack tree/corpus.txt`, PNG tree, over its outputs"),
    ("pack_bmp", "`gfxpack tree/corpus.txt`, BMP tree, outputs removed"),
    ("again_bmp", "`gfxpack tree/corpus.txt`, BMP tree, over its outputs"),
    ("pack_pcx", "`gfxpack tree/corpus.txt`, PCX tree, outputs removed"),
    ("again_pcx", "`gfxpack tree/corpus.txt`, PCX tree, over its outputs"),
    ("loop_pack", "loop: `gfxpack` or `sprpack` a member in its folder, then the GOB"),
]
print(f"### A whole GOB each way ({members} members, {pictures} pictures, {int(gob_bytes) / 1e6:.1f} MB)")
print()
print(f"Median of {rounds} rounds of {runs} runs (the loops: {rounds} passes); options: "
      f"{options or 'none'}; load average "
      f"{load_start} at the start, {load_end} at the end.")
print()
print("| command | median s | min s | max s | ms per picture | ms per member | / Pillow one process | / Pillow pool |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for key, label in rows:
    if key not in times:
        continue
    m = med[key]
    print(f"| {label} | {m:.3f} | {min(times[key]):.3f} | {max(times[key]):.3f} | {m * 1e3 / pictures:.3f} | "
          f"{m * 1e3 / members:.3f} | {m / one:.2f} | {m / pool:.2f} |")
print()
print(f"PNG bytes: the suite's {int(png_bytes):,}, Pillow's {int(pillow_bytes):,} "
      f"({int(png_bytes) / int(pillow_bytes):.4f}); the loop wrote {loop_pictures} PNGs.")
print(f"Rebuilt GOBs byte-identical to the original (cmp): {identical.strip() or 'none'}; the pack loop's too.")
print(f"One process against the loop: dump {med['loop_dump'] / med['dump_png']:.1f}x, "
      f"rebuild {med['loop_pack'] / med['pack_png']:.1f}x quicker.")
calls = {}
for line in open("calls.txt"):
    which, name, n = line.split()
    calls.setdefault(which, {})[name] = int(n)
if calls:
    print()
    print("| system calls (strace -c -f) | total | per picture | per member | most made |")
    print("|---|---:|---:|---:|---|")
    for which, label in (("dump", "`gfxdump /r/p` PNG dump"), ("pack", "`gfxpack` rebuild of the PNG tree")):
        c = calls.get(which, {})
        total = sum(c.values())
        top = ", ".join(f"{k} {v / members:.1f}" for k, v in sorted(c.items(), key=lambda kv: -kv[1])[:6])
        print(f"| {label} | {total:,} | {total / pictures:.1f} | {total / members:.1f} | {top} (a member) |")
PY
