#!/usr/bin/env bash
# The bash completion of the four programs: sourced under each program's name (as bash-completion
# loads it), it completes that program; "/" offers exactly the switch letters the program's driver
# takes (those with a value as "/x="), "--" the long options of cli/main.cpp; file names are those
# of the kinds the program reads, a later name a palette, with folders, in any case of the
# extension; words split by bash at "=" and switches before a name do not count as names, nor do
# the number of -j or --jobs and the file of --deps, which is any file.
# Usage: bash_completion.sh BUILD_DIR SOURCE_DIR. It needs bash alone, not bash-completion.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
completions=$build/docs/bash-completion
[ -s "$completions/gfxpack" ] || { echo "FAIL: no $completions/gfxpack"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

mkdir -p "$work/art" "$work/Out.d"
cd "$work" || exit 1
for name in a.bmp B.PCX c.png d.txt e.mak f.bm g.fme h.dlt i.anm j.flm k.lfd l.gob m.pal n.PLT o.act \
  p.gpl q.wax r.cmp s.fnt "Brick Wall.bmp" noext; do
  : >"$name"
done
: >art/wall.png

# complete_words PROGRAM WORD...: the completions of the last word, sorted, joined by ",".
complete_words() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _gfxkit_complete "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' - "$completions/$1" "$@" | sed '/^$/d' | LC_ALL=C sort | paste -sd,
}
# sorted LIST: the ","-separated list, sorted.
sorted() { tr , '\n' <<<"$1" | sed '/^$/d' | LC_ALL=C sort | paste -sd,; }

# Each program, sourced under its own name, completes itself.
for program in gfxpack gfxdump sprpack sprdump; do
  got=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' - "$completions/$program" "$program" 2>&1)
  [[ $got == "complete -F _gfxkit_complete $program" ]] || fail "sourcing completions/$program: $got"
done

# The switches of each program, from its driver: "/x"; "/0=" for the transparent colour; "/x" and
# "/x=" for gfxpack's /t=# and /c=#; "/x=" for sprpack's, which all take a number; sprdump's "/*"
# quoted for the shell.
expected_switches() {
  local known letter lower out=()
  known=$(grep -o 'unknownSwitch([^;]*"[^"]*")' "$source/$1/$1.cpp" | sed 's/.*"\([^"]*\)")$/\1/')
  for ((i = 0; i < ${#known}; i++)); do
    letter=${known:i:1}
    lower=$(tr A-Z a-z <<<"$letter")
    case $1:$letter in
      *:0) out+=("$2$lower=") ;;
      gfxpack:T | gfxpack:C) out+=("$2$lower" "$2$lower=") ;;
      sprpack:*) out+=("$2$lower=") ;;
      *:\*) out+=("$2\\*") ;;
      *) out+=("$2$lower") ;;
    esac
  done
  sorted "$(IFS=,; echo "${out[*]}")"
}
options=$(grep -o '"--[a-z][a-z]*"' "$source/cli/main.cpp" | tr -d '"' | LC_ALL=C sort -u | paste -sd,)
for program in gfxpack gfxdump sprdump sprpack; do
  words=(/ /s/)
  # Each switch of sprpack takes a number, so none runs on after /s.
  [ $program = sprpack ] && words=(/)
  for word in "${words[@]}"; do
    want=$(expected_switches $program $word)
    got=$(complete_words $program $word)
    [ "$got" = "$want" ] || fail "$program $word: '$got', wanted '$want'"
  done
done
for program in gfxpack gfxdump sprpack sprdump; do
  got=$(complete_words $program --)
  [ "$got" = "$options" ] || fail "$program --: '$got', wanted '$options'"
done

# program | the words before the one completed | the word ("" for none) | its completions
cases=(
  'gfxpack||""|Brick Wall.bmp,B.PCX,Out.d,a.bmp,art,c.png,d.txt,e.mak'
  'gfxpack|a.bmp|""|Out.d,art,m.pal,n.PLT'
  'gfxpack|/t = $3E|""|Brick Wall.bmp,B.PCX,Out.d,a.bmp,art,c.png,d.txt,e.mak'
  'gfxpack|/f/u a.bmp out.fme|""|Out.d,art,m.pal,n.PLT'
  'gfxpack|/k|""|Out.d,art,m.pal,n.PLT,o.act,p.gpl'
  'gfxpack|/s/k m.pal|""|Out.d,art,r.cmp'
  'gfxpack|--|-|'
  'gfxpack|/c =|""|'
  'gfxpack||Bri|Brick Wall.bmp'
  'gfxpack||art/|art/wall.png'
  'gfxpack||/T|/t,/t='
  'gfxpack||/c|/c,/c='
  'gfxpack||-t|-t,-t='
  "gfxpack||$work/ar|$work/art"
  'gfxdump||""|Out.d,art,f.bm,g.fme,h.dlt,i.anm,j.flm,k.lfd,l.gob,m.pal,n.PLT,o.act,p.gpl,r.cmp'
  'gfxdump|/v l.gob|""|Out.d,art,m.pal,n.PLT'
  'gfxdump|/0 = 7 /m|""|Out.d,art,f.bm,g.fme,h.dlt,i.anm,j.flm,k.lfd,l.gob,m.pal,n.PLT,o.act,p.gpl,r.cmp'
  'sprdump||""|Out.d,art,q.wax'
  'sprdump|/\* q.wax|""|Out.d,art,m.pal,n.PLT'
  "sprdump|'/*' /m q.wax|\"\"|Out.d,art,m.pal,n.PLT"
  'sprpack||""|Out.d,art,d.txt'
  'sprpack|/v = 8 /f = 2|""|Brick Wall.bmp,B.PCX,Out.d,a.bmp,art,c.png'
  'sprpack|/f = 2 a.bmp|""|Out.d,art,m.pal,n.PLT,q.wax'
  'sprpack|a.bmp /r = 6|""|Out.d,art,m.pal,n.PLT,q.wax'
  'sprpack|/f = 2 a.bmp q.wax|""|Out.d,art,m.pal,n.PLT'
  'sprpack||/V|/v='
  'sprpack|/v|=|'
  'gfxpack|--deps|no|noext'
  'gfxpack|--deps =|no|noext'
  'gfxpack|--deps|=|'
  'gfxpack|--deps|""|Brick Wall.bmp,B.PCX,Out.d,a.bmp,art,c.png,d.txt,e.mak,f.bm,g.fme,h.dlt,i.anm,j.flm,k.lfd,l.gob,m.pal,n.PLT,noext,o.act,p.gpl,q.wax,r.cmp,s.fnt'
  'sprdump|--deps|q|q.wax'
  'gfxpack|--deps x.d|""|Brick Wall.bmp,B.PCX,Out.d,a.bmp,art,c.png,d.txt,e.mak'
  'gfxpack|--deps = x.d a.bmp|""|Out.d,art,m.pal,n.PLT'
  'gfxpack|-j 4|""|Brick Wall.bmp,B.PCX,Out.d,a.bmp,art,c.png,d.txt,e.mak'
  'gfxpack|--jobs 4 a.bmp|""|Out.d,art,m.pal,n.PLT'
  'gfxdump|-j8 --always|""|Out.d,art,f.bm,g.fme,h.dlt,i.anm,j.flm,k.lfd,l.gob,m.pal,n.PLT,o.act,p.gpl,r.cmp'
  'gfxdump|-j /r|""|Out.d,art,f.bm,g.fme,h.dlt,i.anm,j.flm,k.lfd,l.gob,m.pal,n.PLT,o.act,p.gpl,r.cmp'
  'gfxpack|-j|4|'
  'gfxdump||-j|-j'
  'sprpack||--d|--deps,--dos'
)
for case in "${cases[@]}"; do
  IFS='|' read -r program before word want <<<"$case"
  [ "$word" = '""' ] && word=
  read -ra words <<<"$before"
  got=$(complete_words "$program" "${words[@]}" "$word")
  want=$(sorted "$want")
  [ "$got" = "$want" ] || fail "$program $before '$word': '$got', wanted '$want'"
done
# A word that starts with "/" and no switch of sprpack is the start of a path.
got=$(complete_words sprpack /tm)
[[ ,$got, == *,/tmp,* ]] || fail "sprpack /tm: '$got', wanted /tmp"
[ $failed = 0 ] && echo "ok: the completion of switches, options and file names of the four programs"
exit $failed
