#!/usr/bin/env bash
# An ANIM of many small members: gfxpack's time and its system calls as the members grow. The
# ANIM block checks the output after each member, and the output passes 1 MiB (where it is
# written on a thread of its own) after a few hundred of them.
#
#   bench/anim_members.sh [COUNTS] [RUNS] [SIDE]   members per ANIM (default "1000 3000 10000"),
#                                                  runs of each (default 9), pictures of SIDE x SIDE
#                                                  pixels (default 64)
#
# Every member is the same bench picture (bench/make_picture.py). Each run has --always, since
# gfxpack leaves out a makefile whose files are unchanged since its last run. The sizes are
# timed in alternating rounds; a row is the median of its runs. With strace, one more run of
# each is traced (strace -c -f) for its futex calls and writes.
#
# Environment: BENCH_BUILD=DIR, the programs built in DIR (without it build-release/ is
# configured, Release, and built).
set -euo pipefail
counts=${1:-1000 3000 10000}
runs=${2:-9}
side=${3:-64}
src=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${BENCH_BUILD:-}" ]; then
  build=$(cd "$BENCH_BUILD" && pwd)
else
  build=$src/build-release
  mkdir -p "$build"
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF &&
      cmake --build "$build" -j4 --target gfxpack; } >"$build/anim-build.log" 2>&1 ||
    { tail -30 "$build/anim-build.log" >&2; exit 1; }
fi
[ -x "$build/gfxpack" ] || { echo "no $build/gfxpack" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$src/bench/make_picture.py" "$side" "$side" t.bmp
for n in $counts; do
  python3 - "$n" <<'PY'
import sys
n = int(sys.argv[1])
with open(f"a{n}.txt", "w", newline="\r\n") as f:
    f.write(f"ANIM a{n}.anm {n}\n" + "t.bmp\n" * n + "\n")
PY
done
BUILD=$build COUNTS=$counts RUNS=$runs python3 - <<'PY'
import os, shutil, statistics, subprocess, time
build, counts, runs = os.environ["BUILD"], [int(n) for n in os.environ["COUNTS"].split()], int(os.environ["RUNS"])
times = {n: [] for n in counts}
for r in range(runs + 1):
    for n in (counts if r % 2 == 0 else counts[::-1]):
        start = time.perf_counter()
        done = subprocess.run([f"{build}/gfxpack", "--always", f"a{n}.txt"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        if done.returncode != 0 or not os.path.getsize(f"a{n}.anm"):
            raise SystemExit(f"the ANIM of {n} members failed")
        if r > 0:  # the first round fills the page cache
            times[n].append(seconds)
traced = shutil.which("strace") is not None
print("| members | median s | ms per 1,000 members | output MB | futex calls | writes |")
print("|---:|---:|---:|---:|---:|---:|")
for n in counts:
    m = statistics.median(times[n])
    futex = writes = "-"
    if traced:
        out = subprocess.run(["strace", "-c", "-f", "-o", "calls.txt", f"{build}/gfxpack", "--always", f"a{n}.txt"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        calls = {}
        for line in open("calls.txt"):
            words = line.split()
            if len(words) >= 5 and words[-1].isidentifier() and words[3].isdigit():
                calls[words[-1]] = int(words[3])
        futex = calls.get("futex", 0)
        writes = sum(calls.get(k, 0) for k in ("write", "pwrite64", "writev", "pwritev"))
    print(f"| {n} | {m:.4f} | {m * 1e3 / n * 1000:.1f} | {os.path.getsize(f'a{n}.anm') / 1e6:.1f} | {futex} | {writes} |")
PY
