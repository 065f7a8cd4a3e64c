#!/usr/bin/env bash
# The README's demo: every step runs, and every round trip gives the same bytes again.
set -uo pipefail
build=$1
source=$2
out=$(bash "$source/examples/demo.sh" "$build" 2>&1)
status=$?
if [ $status -ne 0 ] || grep -q "DIFFER" <<<"$out"; then
  printf '%s\n' "$out"
  echo "demo failed (exit $status)"
  exit 1
fi
grep -c "the same" <<<"$out" | sed 's/^/round trips with the same bytes: /'
