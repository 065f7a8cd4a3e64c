#!/usr/bin/env bash
# Runs the micro-benchmarks (bench/micro_bench.cpp) of a default build and of a portable build
# (GFXKIT_PORTABLE: the vector paths compiled out) in turns, and prints each fast path's speed-up
# over the plainer code that would run without it: the plain path's median time over the fast
# one's, at each size. A path earns its place at 1.15 or more at a size users meet (up to
# 1024 x 1024).
#
#   bench/micro.sh [ROUNDS]   ROUNDS rounds (default 3), each a run of both programs, the order
#                             of the two turned every other round
#
# The one-thread benchmarks run pinned to one core (taskset), those with helper threads (groups
# ending in _mt) to a set of cores; each run repeats each benchmark BENCH_REPETITIONS times in a
# random order of the benchmarks (--benchmark_enable_random_interleaving), so that the fast and
# the plain variant of a path meet the machine in the same states. A time is the median of every
# repetition of every round.
#
# Environment:
#   BENCH_BUILD=DIR           the default build (configured with GFXKIT_BENCH=ON); without it
#                             build-release/ is configured (Release) and built
#   BENCH_PORTABLE_BUILD=DIR  the portable build; without it build-release-portable/
#   BENCH_CPU=N               the core of the one-thread benchmarks (default: the last one)
#   BENCH_CPUS=LIST           the cores of the _mt benchmarks (default: the last 8, or all)
#   BENCH_REPETITIONS=N       repetitions of each benchmark in a run (default 3)
#   BENCH_MIN_TIME=S          Google Benchmark's least time per repetition (default 0.05)
#   BENCH_FILTER=REGEX        only the benchmarks whose names match
#   BENCH_KEEP=DIR            keeps the JSON output of every run in DIR
set -euo pipefail
rounds=${1:-3}
src=$(cd "$(dirname "$0")/.." && pwd)
last=$(($(nproc) - 1))
cpu=${BENCH_CPU:-$last}
first=$((last >= 7 ? last - 7 : 0))
cpus=${BENCH_CPUS:-$first-$last}
repetitions=${BENCH_REPETITIONS:-3}
min_time=${BENCH_MIN_TIME:-0.05}
filter=${BENCH_FILTER:-.}

build_tree() { # DIR EXTRA-OPTIONS...
  local dir=$1
  shift
  mkdir -p "$dir"
  echo "Building $dir (log: $dir/micro-build.log)" >&2
  { cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DGFXKIT_TESTS=OFF -DGFXKIT_BENCH=ON "$@" &&
      cmake --build "$dir" -j4 --target micro_bench; } >"$dir/micro-build.log" 2>&1 ||
    { tail -30 "$dir/micro-build.log" >&2; exit 1; }
}
default=${BENCH_BUILD:-}
if [ -z "$default" ]; then
  default=$src/build-release
  build_tree "$default"
fi
portable=${BENCH_PORTABLE_BUILD:-}
if [ -z "$portable" ]; then
  portable=$src/build-release-portable
  build_tree "$portable" -DGFXKIT_PORTABLE=ON
fi
for b in "$default" "$portable"; do
  [ -x "$b/bench/micro_bench" ] || { echo "no $b/bench/micro_bench" >&2; exit 1; }
done

work=${BENCH_KEEP:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
pin() { if command -v taskset >/dev/null; then taskset -c "$@"; else shift; "$@"; fi; }

echo "Load before: $(uptime)" >&2
for ((round = 0; round < rounds; round++)); do
  order="D P"
  ((round % 2 == 1)) && order="P D"
  for tag in $order; do
    dir=$default
    [ "$tag" = P ] && dir=$portable
    for kind in one mt; do
      # A leading - in a filter takes the names that do not match.
      if [ $kind = one ]; then set -- "$cpu" '-_mt/'; else set -- "$cpus" '_mt/'; fi
      out="$work/$tag.$kind.$round.json"
      pin "$1" "$dir/bench/micro_bench" --benchmark_filter="$2" \
        --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$min_time" --benchmark_format=json --benchmark_out="$out" \
        --benchmark_out_format=json >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    done
  done
  echo "Round $((round + 1)) of $rounds done: $(uptime)" >&2
done

python3 - "$work" "$filter" <<'PY'
import glob, json, re, statistics, sys

work, wanted = sys.argv[1], re.compile(sys.argv[2])
times = {}  # (build, group, variant, content, size) -> [real times, us]
for path in glob.glob(f"{work}/*.json"):
    build = path.split("/")[-1].split(".")[0]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].removesuffix("/real_time")
        if not wanted.search(name):
            continue
        group, variant, content, size = name.split("/")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
        times.setdefault((build, group, variant, content, size), []).append(b["real_time"] * scale)

sizes = ["64x64", "256x256", "320x200", "1024x1024", "4096x4096"]
user = sizes[:4]
# Each fast path beside the code that runs without it: label, group, fast (build, variant),
# plain (build, variant), the plain alternative's name. D: the default build, P: the portable.
pairs = [
    ("PCX line decoder, SSSE3", "pcx_read", ("D", "ssse3"), ("D", "portable"), "portable 64-byte step"),
    ("PCX line decoder, AVX-512", "pcx_read", ("D", "avx512"), ("D", "ssse3"), "SSSE3 tier"),
    ("PCX line decoder, AVX-512", "pcx_read", ("D", "avx512"), ("D", "portable"), "portable 64-byte step"),
    ("PCX row coder, SSSE3", "pcx_write", ("D", "ssse3"), ("D", "plain"), "byte loop"),
    ("PCX row coder, AVX-512", "pcx_write", ("D", "avx512"), ("D", "ssse3"), "SSSE3 tier"),
    ("PCX row coder, AVX-512", "pcx_write", ("D", "avx512"), ("D", "plain"), "byte loop"),
    ("PNG indexed read, own rows, libdeflate", "png_read", ("D", "own_libdeflate"), ("D", "libspng"), "libspng"),
    ("PNG indexed read, own rows, zlib", "png_read", ("D", "own_zlib"), ("D", "libspng"), "libspng"),
    ("PNG RGB read, own rows, libdeflate", "png_read_rgb", ("D", "own_libdeflate"), ("D", "libspng"), "libspng"),
    ("PNG RGB read, own rows, zlib", "png_read_rgb", ("D", "own_zlib"), ("D", "libspng"), "libspng"),
    ("PNG banded writer, 2 threads", "png_write_mt", ("D", "banded"), ("D", "libspng"), "libspng"),
    ("(reference) one-shot zlib", "png_write_mt", ("D", "zlib_oneshot"), ("D", "libspng"), "libspng"),
    ("(reference) one-shot libdeflate", "png_write_mt", ("D", "libdeflate_oneshot"), ("D", "banded"), "banded writer"),
    ("DELT line masks, SSE2", "delt_write", ("D", "sse2"), ("P", "portable"), "64-bit words"),
    ("DELT bands on helpers", "delt_write_mt", ("D", "helpers"), ("D", "one"), "one thread"),
    ("Cell column coder (plain, both builds)", "cell_write", ("D", "plain"), ("P", "plain"), "the same code"),
    ("DELT packet decoder (plain, both builds)", "delt_read", ("D", "plain"), ("P", "plain"), "the same code"),
    ("Columns out, 16 x 16 SSE2 blocks", "columns_out", ("D", "sse2"), ("P", "portable"), "8 x 8 blocks in words"),
    ("Columns in, 16 x 16 SSE2 blocks", "columns_in", ("D", "sse2"), ("P", "portable"), "8 x 8 blocks in words"),
    ("Columns out, tiles", "columns_out", ("P", "portable"), ("P", "column_at_a_time"), "a column at a time"),
    ("Columns in, tiles", "columns_in", ("P", "portable"), ("P", "column_at_a_time"), "a column at a time"),
    ("True colour, NearestColour boxes", "map_colours", ("D", "boxes_sse2"), ("D", "search"), "search of every candidate"),
    ("True colour, box weighing SSE2", "map_colours", ("D", "boxes_sse2"), ("P", "boxes_portable"), "portable weighing"),
]

def median(key):
    t = times.get(key)
    return statistics.median(t) if t else None

print("| path | plain alternative | picture | " + " | ".join(sizes) + " | best at <= 1024 |")
print("|---|---|---|" + "---:|" * len(sizes) + "---:|")
for label, group, fast, plain, plain_name in pairs:
    for content in ("art", "noise"):
        cells, best = [], None
        for size in sizes:
            f = median((fast[0], group, fast[1], content, size))
            p = median((plain[0], group, plain[1], content, size))
            if f is None or p is None:
                cells.append("-")
                continue
            ratio = p / f
            cells.append(f"{ratio:.2f}")
            if size in user:
                best = ratio if best is None else max(best, ratio)
        if all(c == "-" for c in cells):
            continue
        best_text = "-" if best is None else f"{best:.2f}"
        print(f"| {label} | {plain_name} | {content} | " + " | ".join(cells) + f" | {best_text} |")

print()
print("Medians in microseconds (lowest and highest sample), D: default build, P: portable build")
print()
print("| benchmark | build | samples | median us | lowest | highest |")
print("|---|---|---:|---:|---:|---:|")
for key in sorted(times, key=lambda k: (k[1], k[3], sizes.index(k[4]) if k[4] in sizes else 9, k[2], k[0])):
    t = times[key]
    build, group, variant, content, size = key
    print(f"| {group}/{variant}/{content}/{size} | {build} | {len(t)} | {statistics.median(t):.2f} | "
          f"{min(t):.2f} | {max(t):.2f} |")
PY
