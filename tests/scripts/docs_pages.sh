#!/usr/bin/env bash
# The documents that the help texts name are in docs/, and every program has a manual page that
# groff renders without a warning.
# Usage: docs_pages.sh BUILD_DIR SOURCE_DIR; exit 77 when groff is missing.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
command -v groff >/dev/null || { echo "skipped: groff is not installed"; exit 77; }
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

for program in gfxpack gfxdump sprpack sprdump; do
  [ -x "$build/$program" ] || { fail "no $build/$program"; continue; }
  names=$("$build/$program" </dev/null 2>&1 | grep -o '[A-Z]*\.TXT' | sort -u)
  [ -n "$names" ] || fail "$program's help names no document"
  for name in $names; do
    [ -s "$source/docs/$name" ] || fail "$program's help names $name, which is not in docs/"
  done
  page=$source/docs/man/$program.1
  if [ ! -s "$page" ]; then
    fail "no manual page docs/man/$program.1"
    continue
  fi
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "docs/man/$program.1: $warnings"
  [ $failed = 0 ] && echo "ok: $program: $(tr '\n' ' ' <<<"$names")and docs/man/$program.1"
done
exit $failed
