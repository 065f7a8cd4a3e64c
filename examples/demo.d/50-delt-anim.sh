#!/usr/bin/env bash
# DELT and ANIM: a DELT from the test pattern and an ANIM from the spinner frames, dumped back
# with their makefiles, rebuilt from those makefiles, and compared byte for byte.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2"


mkdir -p deltanim/dump
cp art/testpat.bmp art/spin?.bmp deltanim/
cd deltanim
printf 'ANIM spinner.anm 4\r\nspin0\r\nspin1\r\nspin2\r\nspin3\r\n' >spinner.txt
run gfxpack /d testpat.bmp briefing.dlt
run gfxpack spinner.txt

cp briefing.dlt spinner.anm dump/
cd dump
run gfxdump /m briefing.dlt
run gfxdump /m spinner.anm
echo "Pictures and makefiles:"
ls -l *.bmp *.txt | awk '{ print "  " $5 "\t" $NF }'
rm briefing.dlt spinner.anm
run gfxpack briefing.txt
run gfxpack spinner.txt

for file in briefing.dlt spinner.anm; do
  if cmp -s "../$file" "$file"; then
    echo "$file rebuilt from the dumped pictures: the same $(wc -c <"$file") bytes"
  else
    echo "$file rebuilt from the dumped pictures: the bytes differ"
  fi
done
