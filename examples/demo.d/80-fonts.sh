#!/usr/bin/env bash
# Fonts: the ten digits of the sample art packed into a FNT (the in-game kind, its colours kept)
# and a FONT (the menus' kind, two colours) from one makefile; the FNT dumped with /m into a
# folder and packed back from the makefile written there; the FONT packed into an LFD, split out
# of it again, dumped, and the font and the archive rebuilt.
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
mkdir -p fonts/hud fonts/split
# The FNT's glyphs keep the art's colours, named in the game palette; any picture makes a FONT
# glyph, its colour 0 clear and every other colour set. /a=6 moves on 7 pixels after a digit.
{
  printf '%s\r\n' 'SET INDIR art' 'SET OUTDIR fonts' 'SET PALDIR art' '' \
    'FNT digits.fnt 48 57 /s=1 /b=5 /e=2'
  for n in 0 1 2 3 4 5 6 7 8 9; do printf 'digit%s game\r\n' "$n"; done
  printf '%s\r\n' '' 'FONT digits.fon 48 10 /b=8'
  for n in 0 1 2 3 4 5 6 7 8 9; do printf 'digit%s /a=6\r\n' "$n"; done
} >fonts.txt
run gfxpack fonts.txt
cd fonts

# The dump's makefile names the palette without a folder: it goes along with the pictures.
cp ../art/game.pal hud/
run gfxdump /m digits.fnt hud/digits hud/game.pal
echo "The FNT's makefile:"
tr -d '\r' <hud/digits.txt | sed -n '/^FNT/,/^$/p' | head -4 | sed 's/^/  | /'
echo "  | ..."
(cd hud && run gfxpack digits.txt)
same "digits.fnt rebuilt from its glyphs" digits.fnt hud/digits.fnt

printf '%s\r\n' 'LFD menus.lfd 1' 'digits.fon' >lfd.txt
run gfxpack lfd.txt
cp menus.lfd menus.packed
run gfxdump /m menus.lfd split
cp split/digits.fon digits.split
run gfxdump /m split/digits.fon split/digits
echo "The FONT's makefile:"
tr -d '\r' <split/digits.txt | sed -n '/^FONT/,/^$/p' | head -4 | sed 's/^/  | /'
echo "  | ..."
(cd split && run gfxpack digits.txt)
same "digits.fon split out of the LFD and rebuilt from its glyphs" digits.split split/digits.fon
run gfxpack menus.txt
same "menus.lfd rebuilt from its member" menus.packed menus.lfd
exit $different
