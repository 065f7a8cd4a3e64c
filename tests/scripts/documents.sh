#!/usr/bin/env bash
# The documents hold to the programs.
#
# Switches: every switch letter a program accepts (the known letters its driver hands to
# unknownSwitch), every long option (cli/main.cpp) and every GFXKIT_ variable the programs read
# (cli/) appears in the program's --help output, in its manual page (switches as tags of the
# SWITCHES section, options of OPTIONS, variables of ENVIRONMENT) and in docs/GFXKIT.TXT (switches
# in the switch column of the program's chapter, options and variables anywhere).
#
# Examples: the example commands of README.md, docs/GFXKIT.TXT, docs/MAKEFILE.TXT and the
# manual pages run as written and end with exit status 0, in the default console.
#   - In README.md and the .TXT documents an example command is a line of exactly four blanks,
#     gfxpack, gfxdump, sprpack, sprdump, mkdir or cd, one blank and a word; the command ends at
#     the first two blanks in a row (what follows is a description or a "# comment"). A program
#     name followed by more blanks (a table's row) is not one. Deeper lines, such as
#     the shown output or a list item's code, are not run, nor is a synopsis (a command with a
#     "[", as in "gfxpack [switches] [file1]"). The lines between two empty lines are a
#     block: its commands run one after another (a cd holds for the rest of the block) in a fresh
#     copy of the sample folder below; a failed command ends its block.
#   - In a manual page an example command is a ".B program ..." (or ".B mkdir ...") line right
#     after a ".TP" in the EXAMPLES section; the page's examples are one block.
#   - The sample folder is the sample art under the names the documents use: examples/ (the
#     checkout's, with art.txt and sprite/), art/ and art.txt as in examples/, and the game files
#     built from them in make_sample below (bars.bmp is the test pattern, zaspin.bm an animated
#     wall of three spinner frames, hudnum.fnt and menu.fon the sample digits as fonts,
#     stormfin.wax the demo's droid, walk_v0_f0.bmp ... walk_v7_f1.bmp its walk as a picture a
#     cell, secbase.pal the sample palette, wall.png a true-colour picture...). A name an
#     example needs that is not there fails the example: add it to the table, or write the
#     example with a name that is.
# Usage: documents.sh BUILD_DIR SOURCE_DIR; exit 77 when python3 (for the sample PNGs) is missing
# or the build reads no PNG (after the switch checks).
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
programs=(gfxpack gfxdump sprpack sprdump)
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
for program in "${programs[@]}"; do
  [ -x "$build/$program" ] || { echo "FAIL: no $build/$program"; exit 1; }
done
# The programs as a user on Linux has them: found on the PATH, the default console, no display.
unset GFXKIT_DOS GFXKIT_POSIX DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy PATH="$build:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# has TEXT TOKEN: TOKEN stands in TEXT, not as a part of a longer word.
has() {
  local token
  token=$(sed 's/[]\/$*.^[]/\\&/g' <<<"$2")
  grep -Eiq "(^|[^[:alnum:]_])$token([^[:alnum:]_]|$)" <<<"$1"
}
# section PAGE NAME: the lines of the manual page's section NAME, "\-" read as "-".
section() {
  awk -v name="$2" '/^\.SH/ { inside = ($0 == ".SH " name || $0 == ".SH \"" name "\"") ; next } inside' "$1" \
    | sed 's/\\-/-/g'
}
# tags LINES: the tag lines of .TP paragraphs.
tags() { awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' <<<"$1"; }
# chapter NAME: the chapter of GFXKIT.TXT whose heading starts with "N. NAME:".
chapter() {
  awk -v name="$1" '/^[0-9]+\. / { inside = index($0, ". " name ":") > 0 } inside' "$source/docs/GFXKIT.TXT"
}

options=$(grep -o '"--*[a-z][a-z]*"' "$source/cli/main.cpp" | tr -d '"' | sort -u)
variables=$(grep -oh 'environmentValue("GFXKIT_[A-Z_]*")' "$source"/cli/*.cpp "$source"/cli/*/*.cpp \
  | grep -o 'GFXKIT_[A-Z_]*' | sort -u)
[ -n "$options" ] && [ -n "$variables" ] || fail "no long options or variables found in cli/"
guide=$(cat "$source/docs/GFXKIT.TXT")
for program in "${programs[@]}"; do
  driver=$source/$program/$program.cpp
  known=$(grep -o 'unknownSwitch([^;]*"[^"]*")' "$driver" | sed 's/.*"\([^"]*\)")$/\1/')
  grep -q 'unknownSwitch(' "$driver" || fail "$program: no unknownSwitch call in $driver"
  help=$("$build/$program" --help 2>&1)
  page=$source/docs/man/$program.1
  switch_tags=$(tags "$(section "$page" SWITCHES)")
  upper=$(tr a-z A-Z <<<"$program")
  # The switch column of the chapter: each "  /x ..." line up to its first two blanks in a row.
  column=$(chapter "$upper" | grep '^  /' | sed -e 's/^  //' -e 's/  .*//')
  [ -n "$column" ] || [ -z "$known" ] || fail "GFXKIT.TXT: no switch list in the chapter of $upper"
  for ((i = 0; i < ${#known}; i++)); do
    letter=${known:i:1}
    switch="/$letter"
    grep -Eiq "^$(sed 's/[*]/\\*/' <<<"$switch")( |=|$)" <<<"$help" || fail "$program --help has no line for $switch"
    has "$switch_tags" "$switch" || fail "docs/man/$program.1: $switch is not in SWITCHES"
    has "$column" "$switch" || fail "GFXKIT.TXT: $switch is not in the switch list of $upper"
  done
  option_tags=$(tags "$(section "$page" OPTIONS)")
  for option in $options; do
    has "$help" "$option" || fail "$program --help does not name $option"
    has "$option_tags" "$option" || fail "docs/man/$program.1: $option is not in OPTIONS"
    has "$guide" "$option" || fail "GFXKIT.TXT does not name $option"
  done
  variable_tags=$(tags "$(section "$page" ENVIRONMENT)")
  for variable in $variables; do
    has "$help" "$variable" || fail "$program --help does not name $variable"
    has "$variable_tags" "$variable" || fail "docs/man/$program.1: $variable is not in ENVIRONMENT"
    has "$guide" "$variable" || fail "GFXKIT.TXT does not name $variable"
  done
  [ $failed = 0 ] && echo "ok: $program: switches '$known'," $options $variables "in its help, man page and GFXKIT.TXT"
done
[ $failed = 0 ] || exit 1

command -v python3 >/dev/null || { echo "skipped: the examples need python3 for the sample PNGs"; exit 77; }

# The sample folder. Each row: a name the documents use, and how it is made from the sample art.
make_sample() {
  local s=$1
  mkdir -p "$s" && cd "$s" || return 1
  cp -R "$source/examples" examples
  rm -rf examples/demo.d examples/demo.sh examples/out examples/sprite/*.wax
  find examples -name __pycache__ -prune -exec rm -rf {} +
  cp -R examples/art art
  cp examples/art.txt art.txt
  cp art.txt art.lst
  printf 'SWITCH lever.bm\nart/leveroff\nart/leveron\n' >switches.lst
  for name in bars brick brief01 art/bars; do cp art/testpat.bmp $name.bmp; done
  cp art/spin0.bmp vader01.bmp
  cp art/leveron.bmp redkey.bmp
  # The droid's eight views, as the demo names them (its left side is its right side again).
  local views=(front side side side back side side side) view
  for view in "${!views[@]}"; do
    cp "examples/sprite/${views[view]}0.bmp" "walk_v${view}_f0.bmp"
    cp "examples/sprite/${views[view]}1.bmp" "walk_v${view}_f1.bmp"
  done
  for name in secbase level jabship arc; do cp art/game.pal $name.pal; done
  python3 - <<'PY' || return 1
import struct, zlib
def png(name, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    open(name, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
# True-colour pictures with a see-through border, as a paint program saves them.
edge = lambda x, y, w, h: x in (0, w - 1) or y in (0, h - 1)
png("wall.png", 16, 16, lambda x, y: (0, 0, 0, 0) if edge(x, y, 16, 16) else (x * 16, y * 16, 128, 255))
png("brief.png", 24, 12, lambda x, y: (0, 0, 0, 0) if edge(x, y, 24, 12) else (200, x * 10, y * 20, 255))
PY
  cat >sample.txt <<'EOF'
SIMPLE bars.bm
bars

SIMPLE brick.bm
brick

ANIMATED zaspin.bm 3 5
art/spin0
art/spin1
art/spin2

FRAME vader01.fme
vader01

DELT secbase.dlt
brief01

ANIM intro.anm 3
art/spin0
art/spin1
art/spin2

FILM intro.flm
2.5
>DELT secbase
*TIME* START
LAYER 3
END
>END

LFD dfbrief.lfd 3
secbase.dlt
brf-jan.plt
intro.anm

GOB textures.gob 4
bars.bm
zaspin.bm
vader01.fme
secbase.pal

FNT hudnum.fnt 48 57 /s=1 /b=5
art/digit0 secbase.pal
art/digit1 secbase.pal
art/digit2 secbase.pal
art/digit3 secbase.pal
art/digit4 secbase.pal
art/digit5 secbase.pal
art/digit6 secbase.pal
art/digit7 secbase.pal
art/digit8 secbase.pal
art/digit9 secbase.pal

FONT menu.fon 48 10
art/digit0 /a=6
art/digit1 /a=6
art/digit2 /a=6
art/digit3 /a=6
art/digit4 /a=6
art/digit5 /a=6
art/digit6 /a=6
art/digit7 /a=6
art/digit8 /a=6
art/digit9 /a=6
EOF
  "$build/gfxdump" secbase.pal brf-jan.plt >/dev/null || return 1
  "$build/gfxpack" sample.txt >/dev/null || return 1
  "$build/sprpack" examples/sprite/droid.txt >/dev/null || return 1
  for name in stormfin kell phase3x; do cp examples/sprite/droid.wax $name.wax; done
  cp vader01.fme vader01.fm1
  rm -f sample.txt examples/sprite/droid.wax
}
(make_sample "$work/sample") || { echo "FAIL: the sample folder could not be made"; exit 1; }
if ! (cd "$work/sample" && "$build/gfxdump" /p bars.bm "$work/probe.png" >/dev/null 2>&1); then
  echo "skipped: this build reads and writes no PNG, which the examples use"
  exit 77
fi

# The example commands: document, line, block and command, one a line.
examples=$work/examples.txt
for doc in README.md docs/GFXKIT.TXT docs/MAKEFILE.TXT; do
  awk -v doc="$doc" '
    /^[ \t]*$/ { block++; next }
    /^    (gfxpack|gfxdump|sprpack|sprdump|mkdir|cd) [^ ]/ {
      command = substr($0, 5); sub(/  .*/, "", command)
      if (index(command, "[") == 0) print doc "\t" NR "\t" block "\t" command
    }' "$source/$doc"
done >"$examples"
for page in "$source"/docs/man/*.1; do
  awk -v doc="docs/man/$(basename "$page")" '
    /^\.SH/ { inside = ($0 == ".SH EXAMPLES"); next }
    inside && tag && /^\.B (gfxpack|gfxdump|sprpack|sprdump|mkdir) / {
      command = substr($0, 4)
      gsub(/\\-/, "-", command); gsub(/\\e/, "\\", command); gsub(/\\\(aq/, "\047", command)
      print doc "\t" NR "\t0\t" command
    }
    { tag = /^\.TP/ }' "$page"
done >>"$examples"
for doc in README.md docs/GFXKIT.TXT docs/MAKEFILE.TXT "${programs[@]/%/.1}"; do
  [ "${doc%.1}" = "$doc" ] || doc=docs/man/$doc
  grep -q "^$doc"$'\t' "$examples" || fail "$doc: no example commands found"
done

count=0
blocks=0
last=
skip=
while IFS=$'\t' read -r doc line block command; do
  if [ "$doc:$block" != "$last" ]; then
    last=$doc:$block
    skip=
    blocks=$((blocks + 1))
    dir=$work/run$blocks
    cp -R "$work/sample" "$dir"
  fi
  [ -z "$skip" ] || continue
  count=$((count + 1))
  if [ "${command%% *}" = cd ]; then
    dir=$(cd "$dir" && eval "$command" && pwd) || {
      fail "$doc:$line: $command"
      skip=1
    }
    continue
  fi
  (cd "$dir" && timeout 60 bash -c "$command" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  if [ $status != 0 ]; then
    fail "$doc:$line: $command (exit status $status)"
    sed 's/^/  out: /' "$work/out"
    sed 's/^/  err: /' "$work/err"
    skip=1
  fi
done <"$examples"
[ $failed = 0 ] && echo "ok: $count example commands in $blocks blocks of README.md, GFXKIT.TXT, MAKEFILE.TXT and the man pages run as written"
exit $failed
