#!/bin/bash
# The benchmark keeps working: bench/compare.sh on a 256 x 256 picture, one run per command,
# with the programs of this build, prints its tables; the micro-benchmarks run once when built.
# Usage: bench_smoke.sh BUILD_DIR SOURCE_DIR; exit 77 when hyperfine or python3 is missing.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
command -v hyperfine >/dev/null || { echo "no hyperfine"; exit 77; }
command -v python3 >/dev/null || { echo "no python3"; exit 77; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

BENCH_BUILD="$build" BENCH_BLOCKS="10 100" bash "$src/bench/compare.sh" 256 1 >"$out" 2>&1
status=$?
cat "$out"
[ $status = 0 ] || { echo "compare.sh failed with $status"; exit 1; }
# Every picture has its table, and every table every row (ImageMagick makes the plasma).
pictures="bench noise flat"
command -v convert >/dev/null && pictures="plasma $pictures"
for picture in $pictures; do
  table=$(awk -v want="### $picture" '$0 == want {on = 1; next} /^###/ {on = 0} on' "$out")
  for row in "| cat floor |" "| user-space floor |" "| user-space floor, written in place |" \
    "| gfxpack BMP -> BM |" "| gfxpack PCX -> BM |" \
    "| gfxpack BMP -> FME (coded) |" "| gfxpack BMP -> DELT |" "| gfxpack 4 BMPs -> ANIM |" \
    "| gfxdump BM -> BMP |" "| gfxdump BM -> PCX |" "| gfxdump FME -> BMP |" "| gfxdump DELT -> BMP |" \
    "| gfxdump ANIM -> 4 BMPs |"; do
    grep -qF "$row" <<<"$table" || { echo "no row $row for the $picture picture"; exit 1; }
  done
done
for row in "| gfxpack SIMPLE blocks | 100 |" "| sprpack WAX cells | 255 |"; do
  grep -qF "$row" "$out" || { echo "no row $row"; exit 1; }
done
# Every timed row has a number in each column.
bad=$(grep -E '^\| (cat|user|gfx|spr)' "$out" | grep -vE '^\| [^|]+ \|( [0-9]+ \|)? [0-9.]+ \| [0-9.]+ \|' || true)
[ -z "$bad" ] || { echo "rows without numbers:"; echo "$bad"; exit 1; }

if [ -x "$build/bench/micro_bench" ]; then
  "$build/bench/micro_bench" --benchmark_min_time=0.001 --benchmark_filter='/64x64/' ||
    { echo "micro_bench failed"; exit 1; }
fi
echo "bench smoke passed"
