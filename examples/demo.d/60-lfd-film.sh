#!/usr/bin/env bash
# LFD and FILM: a cut-scene script compiled into a FILM, packed into an LFD archive with the
# DELT and ANIM of the demo, the archive split back into its members with /m and rebuilt from
# the makefile written, and the FILM written back as a script and compiled again.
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
mkdir -p lfdfilm/split
cp deltanim/briefing.dlt deltanim/spinner.anm out/testpat.bm lfdfilm/
cd lfdfilm
# The makefile: a FILM block (the script), then an LFD block that packs it with the others.
# The BM has no LFD type of its own, so its member line gives a tag.
printf '%s\r\n' \
  'FILM intro.flm' '5.0               # seconds, in tenths: 50' \
  '>VIEW intro' '*TIME* START' 'END' \
  '>DELT briefing' '*TIME* 0.5' 'LAYER 2' 'MOVE 10 20 0 0' 'CUT FADETOBLACK NEW' 'END' \
  '>ANIM spinner' '*TIME* 1.0' 'ANIMATE FORWARDS 1' 'MOVE RANDOMX RANDOMY 0 0' '"12" 1 2 3' 'END' \
  '>END' '' \
  'LFD intro.lfd 4' 'briefing.dlt' 'spinner.anm' 'intro.flm' 'testpat.bm WALL' >cutscene.txt
run gfxpack cutscene.txt
cp intro.lfd intro.packed

run gfxdump /m intro.lfd split
echo "Members and makefile:"
ls -l split | awk 'NR > 1 { print "  " $5 "\t" $NF }'
tr -d '\r' <intro.txt | sed 's/^/  | /'
run gfxpack intro.txt
same "intro.lfd rebuilt from its members" intro.packed intro.lfd

cp split/intro.flm intro.split
run gfxdump split/intro.flm script.txt
echo "The script:"
tr -d '\r' <script.txt | sed 's/^/  | /'
run gfxpack script.txt
same "intro.flm compiled from the written script" intro.split intro.flm
exit $different
