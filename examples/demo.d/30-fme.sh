#!/usr/bin/env bash
# FME sprite frames: one coded from the command line, one plain with its own shifts from a
# FRAME block; both dumped back with their makefiles, rebuilt from them and compared.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2"


mkdir -p fme/dump
cp art/spin0.bmp art/leveron.bmp fme/
cd fme
printf 'FRAME lever.fme 4 -30\r\n/u leveron\r\n\r\n' >frames.txt
run gfxpack /f spin0.bmp spinner.fme
run gfxpack frames.txt

cp spinner.fme lever.fme dump/
cd dump
run gfxdump /m spinner.fme
run gfxdump /m lever.fme
for makefile in spinner.txt lever.txt; do
  echo "$makefile:"
  tr -d '\r' <"$makefile" | sed -n '/^FRAME/,$p' | sed 's/^/  /'
done
rm spinner.fme lever.fme
run gfxpack spinner.txt
run gfxpack lever.txt

for file in spinner.fme lever.fme; do
  if cmp -s "../$file" "$file"; then
    echo "$file rebuilt from the dumped picture: the same $(wc -c <"$file") bytes"
  else
    echo "$file rebuilt from the dumped picture: the bytes differ"
  fi
done
