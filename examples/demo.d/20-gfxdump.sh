#!/usr/bin/env bash
# GFXDUMP: every BM the demo packed is dumped with /m into a folder of its own, GFXPACK runs
# the makefile written there, and the rebuilt BM is compared with the one dumped.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2"


different=0
for bm in testpat.bm testpatg.bm out/spinner.bm out/lever.bm; do
  name=$(basename "$bm" .bm)
  folder=dump/$name
  [ "$(dirname "$bm")" = . ] || folder=dump/$(dirname "$bm")_$name
  mkdir -p "$folder"
  # The pictures and the makefile go to the folder of the output name given as File2.
  # The BM packed with the game palette is dumped in those colours, the others in the default.
  # The makefile names the palette without a folder, so it goes along with the pictures.
  palette=()
  if [ "$name" = testpatg ]; then
    cp art/game.pal "$folder/"
    palette=("$folder/game.pal")
  fi
  run gfxdump /m "$bm" "$folder/$name" "${palette[@]}"
  echo "  wrote: $(ls "$folder" | tr '\n' ' ')"
  # The makefile names its pictures without a folder: GFXPACK runs in theirs.
  (cd "$folder" && run gfxpack "$name.txt")
  if cmp -s "$bm" "$folder/$name.bm"; then
    echo "$bm: dumped and packed back, the bytes are the same ($(stat -c %s "$bm") bytes)"
  else
    echo "$bm: dumped and packed back, the bytes DIFFER"
    different=1
  fi
  echo
done
exit $different
