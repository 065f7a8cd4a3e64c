#!/usr/bin/env bash
# Runs the demo: copies the sample art into a temporary work folder and runs every script in
# demo.d in sorted order, each with the build folder, the work folder and this folder.
# Usage: examples/demo.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gfxkit-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

cp -R "$examples"/. "$work"/
rm -rf "$work/demo.d" "$work/demo.sh"

# Shows a command and what it prints; progress lines end in a bare CR (so that the next one
# overwrites them), and get a line of their own here.
run() {
  local program=$1
  shift
  echo "\$ $program $*"
  "$build/$program" "$@" | tr '\r' '\n' | sed -e '/^ *$/d' -e 's/ *$//'
}
export build
export -f run

for script in $(LC_ALL=C ls "$examples"/demo.d/*.sh); do
  echo "=== $(basename "$script")"
  bash "$script" "$build" "$work" "$examples"
done
