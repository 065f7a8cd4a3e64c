#!/bin/bash
# Without dpkg-shlibdeps, the Debian package still depends on the package of every shared
# library the programs need: the build is configured again in a scratch folder with
# dpkg-shlibdeps taken away and the same options, and each library the programs of this build
# name (NEEDED, found through ldd) must belong to a package in its Depends list.
# Usage: deb_depends.sh BUILD_DIR SOURCE_DIR; exit 77 without cmake, dpkg, readelf or ldd, and
# in a sanitizer build.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
for tool in cmake dpkg readelf ldd; do command -v $tool >/dev/null || { echo "no $tool"; exit 77; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

option() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# A sanitizer build needs the sanitizers' runtimes, and is never packaged.
[ "$(option GFXKIT_SANITIZE)" = ON ] && { echo "sanitizer build: not packaged"; exit 77; }
args=(-DGFXKIT_DPKG_SHLIBDEPS=OFF -DGFXKIT_TESTS=OFF)  # OFF: no search, and false
for name in GFXKIT_STATIC_RUNTIME GFXKIT_SDL GFXKIT_LIBDEFLATE GFXKIT_PORTABLE; do
  value=$(option $name)
  [ -n "$value" ] && args+=("-D$name=$value")
done
cmake -S "$src" -B "$work/b" "${args[@]}" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "cmake failed"; }
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$work/b/CPackConfig.cmake")
[ -n "$depends" ] || fail "no CPACK_DEBIAN_PACKAGE_DEPENDS in CPackConfig.cmake"
echo "Depends: $depends"
listed() { tr -d ' ' <<<"$depends" | tr ',' '\n' | grep -qx "$1"; }

checked=0
for program in gfxpack gfxdump sprpack sprdump; do
  [ -x "$build/$program" ] || fail "no $build/$program"
  for lib in $(readelf -d "$build/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # "lib => /path (address)", or "/path (address)" for the dynamic loader.
    path=$(ldd "$build/$program" | awk -v lib="$lib" '
      $1 == lib && $3 ~ /^\// {print $3}
      $1 ~ /^\// { n = split($1, part, "/"); if (part[n] == lib) print $1 }' | head -n1)
    [ -n "$path" ] || fail "$program: ldd does not find $lib"
    # dpkg knows the file under the path it was installed to (/lib or /usr/lib).
    owner=
    for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || { echo "$program: $lib ($path) belongs to no package, not checked"; continue; }
    listed "$owner" || fail "$program needs $lib of $owner, which the package does not depend on"
    checked=$((checked + 1))
  done
done
[ $checked -gt 0 ] || fail "no library of the programs was checked"
echo "deb depends passed ($checked libraries checked)"
