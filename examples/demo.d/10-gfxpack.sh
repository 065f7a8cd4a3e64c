#!/usr/bin/env bash
# GFXPACK: the test pattern from the command line, then the sample makefile.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2"

show() {
  echo "\$ gfxpack $*"
  "$build/gfxpack" "$@" | tr -d '\r'
}

show /t art/testpat.bmp testpat.bm
show art/testpat.bmp testpatg.bm art/game.pal
mkdir -p out
show art.txt
echo "Made:"
ls -l testpat.bm testpatg.bm out/*.bm | awk '{ print "  " $5 "\t" $NF }'
