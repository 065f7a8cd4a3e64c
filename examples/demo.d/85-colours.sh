#!/usr/bin/env bash
# Colormaps and colour cycles: GFXPACK /k makes the light tables for the demo's palette, GFXDUMP
# shows them as a picture of 256 x 32 (a row per light level) with the light ramp in its
# makefile, and GFXPACK builds the same bytes again from those. Then a palette gets a colour cycle
# by a comment line in its GIMP form, becomes a cut scene's PLT, and comes back.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2"

different=0
mkdir -p colours/tables
cp art/game.pal colours/
cd colours
run gfxpack /k game.pal
cp game.cmp game.made
run gfxdump /m game.cmp tables/light game.pal
echo "The tables' makefile:"
tr -d '\r' <tables/game.txt | sed 's/^/  | /'
run gfxpack tables/game.txt
if cmp -s game.made tables/game.cmp; then
  echo "game.cmp rebuilt from its picture: the same $(wc -c <game.cmp) bytes"
else
  echo "game.cmp rebuilt from its picture: the bytes DIFFER"
  different=1
fi

# The colours 32 to 47 turn round ten times a second or so (the game divides 4915 by the rate).
run gfxdump game.pal cut.gpl
sed -i 's/^#$/#\n# PLT cycle rate 491 colours 32 to 47/' cut.gpl
run gfxdump cut.gpl cut.plt
run gfxdump cut.plt again.gpl
if grep -q '^# PLT cycle rate 491 colours 32 to 47$' again.gpl && [ "$(wc -c <cut.plt)" = 775 ]; then
  echo "cut.plt: 775 bytes, its cycle kept through the GIMP palette"
else
  echo "cut.plt: the cycle was LOST"
  different=1
fi
exit $different
