#!/usr/bin/env bash
# SPRPACK and SPRDUMP: build the droid sprite, dump it back with its makefile, rebuild it from
# that makefile and compare the bytes.
# $1 build folder, $2 work folder, $3 examples folder.
set -euo pipefail
build=$1
cd "$2/sprite"


run sprpack droid.txt
mkdir -p dump
cp droid.wax dump/droid.wax
cd dump
run sprdump /m droid.wax
echo "Cells: $(ls droid0*.bmp | tr '\n' ' ')"
run sprpack droid.txt
if cmp -s droid.wax ../droid.wax; then
  echo "Rebuilt droid.wax: the same $(wc -c <droid.wax) bytes"
else
  echo "Rebuilt droid.wax: the bytes differ"
  exit 1
fi
