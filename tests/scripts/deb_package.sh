#!/usr/bin/env bash
# The Debian package: cpack builds it, every file in it belongs to root, its maintainer is an
# address and its description names the formats, and once installed each program prints its help
# text, the manual pages (gzipped, without a name or time in the header) and documents are in
# place, the licence is the package's copyright file, the bash completion is there for every
# program, and the installed demo runs with the installed programs. As root in CI the package is installed into the system
# with dpkg -i and removed again with dpkg -r; elsewhere it is unpacked with dpkg-deb -x.
# Usage: deb_package.sh BUILD_DIR SOURCE_DIR; exit 77 when cpack or dpkg-deb is missing.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$build/CPackConfig.cmake" ] || { echo "no CPackConfig.cmake in $build"; exit 1; }

work=$(mktemp -d)
installed=
cleanup() {
  [ -n "$installed" ] && dpkg -r gfxkit >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# cpack stages and writes the package in the work folder, so the build folder that the tests
# running beside this one use is left as it is.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/pkg/gfxkit_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log"; fail "cpack wrote no gfxkit_*.deb"; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Package)" = gfxkit ] || fail "the package is not named gfxkit"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] \
  || fail "package version $(dpkg-deb -f "$deb" Version), project version $version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<\>@]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\.[a-z]+\>$ ]] \
  || fail "the maintainer is not a name and an address: '$maintainer'"
[[ $maintainer != *localhost* ]] || fail "the maintainer's address is a placeholder: $maintainer"
description=$(dpkg-deb -f "$deb" Description)
for format in BMP PCX PNG BM FME WAX DELT ANIM FILM LFD GOB PAL PLT; do
  grep -qw "$format" <<<"$description" || fail "the description does not name $format"
done
not_root=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$not_root" ] || fail "files not owned by root: $not_root"

if [ "$(id -u)" = 0 ] && [ "${CI:-}" = true ] && command -v dpkg >/dev/null \
  && ! dpkg -s gfxkit >/dev/null 2>&1; then
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; installed=1; fail "dpkg -i failed"; }
  installed=1
  dpkg -s gfxkit | grep -qx "Status: install ok installed" || fail "dpkg does not list gfxkit as installed"
  root=
  echo "installed with dpkg -i"
else
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
  root=$work/root
  echo "unpacked with dpkg-deb -x (dpkg -i only as root in CI)"
fi

bin=$root/usr/bin
doc=$root/usr/share/doc/gfxkit
man1=$root/usr/share/man/man1
declare -A first_line=(
  [gfxpack]="GFXPACK - converts Windows 256 color BMP into diffrenet Dark Forces"
  [gfxdump]="GFXDUMP - converts different Dark Forces graphics file formats"
  [sprpack]="SPRPACK - converts  a set of Windows 256 color BMP files into a WAX."
  [sprdump]="SPRDUMP - converts WAX files (DF sprites) to Windows 256 color BMP files."
)
for program in gfxpack gfxdump sprpack sprdump; do
  [ -x "$bin/$program" ] || fail "$bin/$program is not installed"
  help=$("$bin/$program" </dev/null 2>&1)
  status=$?
  [ $status = 0 ] || fail "$program without arguments exited with $status"
  got=$(head -n1 <<<"$help" | tr -d '\r')
  [ "$got" = "${first_line[$program]}" ] || fail "$program printed '$got' as its first help line"
  # The documents that the help text sends the reader to are installed.
  for name in $(grep -o '[A-Z]*\.TXT' <<<"$help" | sort -u); do
    [ -s "$doc/$name" ] || fail "$program's help names $name, which is not in $doc"
  done
  page=$man1/$program.1
  [ -s "$page.gz" ] || fail "no manual page $page.gz"
  [ ! -e "$page" ] || fail "the manual page $page is not gzipped"
  gzip -t "$page.gz" || fail "$page.gz is not a whole gzip file"
  # gzip -n: no file name (flag 0x08) and no time in the header, the same bytes every build.
  header=($(od -An -tu1 -N8 "$page.gz"))
  [ "${#header[@]}" = 8 ] && [ $((header[3] & 8)) = 0 ] && [ "${header[*]:4}" = "0 0 0 0" ] \
    || fail "$page.gz holds a name or a time (header ${header[*]})"
  zcat "$page.gz" | cmp -s - "$source/docs/man/$program.1" || fail "$page.gz is not docs/man/$program.1"
  completion=$root/usr/share/bash-completion/completions/$program
  [ -s "$completion" ] || fail "no bash completion $completion"
  grep -q "^complete .* $program\b" "$completion" || fail "$completion does not complete $program"
  if [ -n "$installed" ] && command -v man >/dev/null; then
    man -w "$program" 2>/dev/null | grep -q "^/usr/share/man/man1/$program\.1" || fail "man does not find $program"
  fi
  echo "ok: $program prints its help, its manual page is installed"
done
for name in GFXKIT.TXT MAKEFILE.TXT; do
  cmp -s "$doc/$name" "$source/docs/$name" || fail "$doc/$name differs from docs/$name"
done
cmp -s "$doc/copyright" "$source/LICENSE" || fail "$doc/copyright is not the LICENSE"
grep -q "^MIT License" "$doc/copyright" || fail "$doc/copyright is not the MIT licence"
echo "ok: $maintainer; the copyright file, the gzipped manual pages and the completion are in place"

# The installed examples are complete: the demo runs with the installed programs.
out=$(bash "$doc/examples/demo.sh" "$bin" 2>&1)
status=$?
if [ $status -ne 0 ] || grep -q "DIFFER" <<<"$out"; then
  printf '%s\n' "$out"
  fail "the installed demo failed (exit $status)"
fi
echo "ok: the installed demo runs ($(grep -c "the same" <<<"$out") round trips with the same bytes)"

if [ -n "$installed" ]; then
  dpkg -r gfxkit >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
  installed=
  for program in gfxpack gfxdump sprpack sprdump; do
    [ ! -e "/usr/bin/$program" ] || fail "/usr/bin/$program is still there after dpkg -r"
  done
  echo "removed with dpkg -r"
fi
