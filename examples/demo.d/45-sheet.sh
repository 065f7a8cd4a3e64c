#!/usr/bin/env bash
# Sprites in one step: SPRPACK builds a walking droid from pictures named by view and frame,
# SPRDUMP lays it out as one sheet (a row a view, a column a frame) with the short makefile that
# packs it back, and the sheet alone gives the same WAX again. The droid of 40-sprites, whose views
# share and mirror cells, is laid out too: SPRDUMP says what its sheet does not keep.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
mkdir -p "$2/sprite/sheet"
cd "$2/sprite/sheet"

different=0
same() {
  if cmp -s "$1" "$2"; then
    echo "$3: the same $(wc -c <"$1") bytes"
  else
    echo "$3: the bytes DIFFER"
    different=1
  fi
}

# Views 0 to 7 go round the droid from its front; the left side is the right side once more.
names=(front side side side back side side side)
for view in "${!names[@]}"; do
  for frame in 0 1; do
    cp "../${names[$view]}$frame.bmp" "walk_v${view}_f${frame}.bmp"
  done
done
run sprpack /v=8 /f=2 /r=6 'walk_v{view}_f{frame}.bmp' walk.wax
run sprdump /g/m walk.wax
echo "The sheet's makefile:"
tr -d '\r' <walk.txt | sed 's/^/  | /'
mkdir -p back
cp walkcs.bmp walk.txt back/
(cd back && run sprpack walk.txt)
same back/walk.wax walk.wax "walk.wax packed back from its sheet"
run sprpack /v=8 /f=2 /r=6 walkcs.bmp again.wax
same again.wax walk.wax "walk.wax made from the sheet on the command line"

cp ../droid.wax .
run sprdump /g/m droid.wax droid.bmp
exit $different
