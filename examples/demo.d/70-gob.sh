#!/usr/bin/env bash
# GOB: the walls, the sprite frame, the sprite and the palette of the demo packed into a GOB
# archive as a mod ships them, the archive listed, split back into its members with /m, and
# rebuilt from the makefile written.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2"

same() {  # what, first file, second file
  if cmp -s "$2" "$3"; then
    echo "$1: the same $(wc -c <"$2") bytes"
  else
    echo "$1: the bytes DIFFER"
    different=1
  fi
}

different=0
mkdir -p gob/split
cp out/testpat.bm fme/spinner.fme sprite/droid.wax art/game.pal gob/
cd gob
# Member names are stored as 8.3 names, upper-cased unless the line gives one of its own.
printf '%s\r\n' 'GOB mod.gob 4' 'testpat.bm' 'spinner.fme' 'droid.wax' 'game.pal SECBASE.PAL' >build.txt
run gfxpack build.txt
cp mod.gob mod.packed

run gfxdump /v mod.gob
run gfxdump /m mod.gob split
echo "Members and makefile:"
ls -l split | awk 'NR > 1 { print "  " $5 "\t" $NF }'
tr -d '\r' <mod.txt | sed 's/^/  | /'
run gfxpack mod.txt
same "mod.gob rebuilt from its members" mod.packed mod.gob
exit $different
