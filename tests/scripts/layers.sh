#!/usr/bin/env bash
# The floors of the house, checked on every include: the platform layer includes only itself,
# the library only itself and the platform layer (its public headers only each other), the
# Python module only the library's public headers and itself, the programs' shared layer no
# program, and no header of a floor is part of an include circle.
# Usage: layers.sh BUILD_DIR SOURCE_DIR.
set -u
src=$(cd "$2" && pwd)
cd "$src" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

includes() {  # includes FILE: the project headers it includes
  sed -n 's/^#include "\([^"]*\)".*/\1/p' "$1"
}

for f in $(git ls-files 'platform/*.h' 'platform/*.cpp'); do
  for i in $(includes "$f"); do
    case $i in platform/*) ;; *) bad "$f includes $i (the platform layer includes only itself)" ;; esac
  done
done
for f in $(git ls-files 'lib/include/*.h'); do
  for i in $(includes "$f"); do
    case $i in gfxkit/*) ;; *) bad "$f includes $i (a public header includes only public headers)" ;; esac
  done
done
for f in $(git ls-files 'lib/*.h' 'lib/*.cpp'); do
  for i in $(includes "$f"); do
    case $i in gfxkit/* | lib/* | platform/*) ;; *) bad "$f includes $i (the library is below the programs' layer)" ;; esac
  done
done
for f in $(git ls-files 'python/*.h' 'python/*.cpp'); do
  for i in $(includes "$f"); do
    case $i in gfxkit/* | python/*) ;; *) bad "$f includes $i (the Python module stands on the library's public headers)" ;; esac
  done
done
for f in $(git ls-files 'cli/*.h' 'cli/*.cpp'); do
  for i in $(includes "$f"); do
    case $i in gfxpack/* | gfxdump/* | sprpack/* | sprdump/*) bad "$f includes $i (a program is above the shared layer)" ;; esac
  done
done

# Include circles among the project's headers.
python3 - "$src" <<'PY' || fail=1
import os, re, subprocess, sys
src = sys.argv[1]
files = subprocess.check_output(['git', 'ls-files', '*.h'], cwd=src).decode().split()
def path(inc):
    for p in (inc, 'lib/include/' + inc):
        if p in files:
            return p
    return None
edges = {}
for f in files:
    text = open(os.path.join(src, f), encoding='utf-8', errors='replace').read()
    edges[f] = [p for p in (path(i) for i in re.findall(r'^#include "([^"]+)"', text, re.M)) if p]
state, stack = {}, []
def visit(f):
    state[f] = 1
    stack.append(f)
    for g in edges[f]:
        if state.get(g) == 1:
            print('FAIL: include circle: ' + ' -> '.join(stack[stack.index(g):] + [g]))
            return False
        if g not in state and not visit(g):
            return False
    stack.pop()
    state[f] = 2
    return True
sys.exit(0 if all(visit(f) for f in files if f not in state) else 1)
PY
[ "$fail" = 0 ] || exit 1
echo "layers: platform < library < shared layer < programs, no include circle"
