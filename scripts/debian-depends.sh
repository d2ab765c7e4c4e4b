#!/usr/bin/env bash
# Prints, comma-separated for a package's Depends, the Debian packages that hold the shared
# libraries the given ELF objects need, each with the least version of it they need, as
# dpkg-shlibdeps computes it from the symbols and shlibs files of those packages. The
# objects' own versioned libraries (libqzplatform) are the package's own and left out.
#   scripts/debian-depends.sh <own package> <object>...
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <own package> <object>..." >&2
  exit 2
fi
own=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/qz-debian-depends.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$own" "$own" >"$work/debian/control"
# Each own library (a SONAME lib<name>.so.<version>) is the own package's, found in its
# folder; -x leaves the own package out of the list.
objects=() folders=()
for object in "$@"; do
  object="$(cd "$(dirname "$object")" && pwd)/$(basename "$object")"
  objects+=("$object")
  soname=$(readelf -d "$object" | sed -n 's/.*(SONAME).*\[\(lib.*\.so\.[0-9.]*\)\]/\1/p')
  if [ -n "$soname" ]; then
    printf '%s %s %s\n' "${soname%%.so.*}" "${soname##*.so.}" "$own" >>"$work/debian/shlibs.local"
    folders+=("-l$(dirname "$object")")
  fi
done
# The sanitizers' symbols, which the program that loads a library of a sanitizer build brings,
# are reported as found nowhere: the report is shown only when dpkg-shlibdeps fails.
if ! (cd "$work" && dpkg-shlibdeps -O -x"$own" "${folders[@]}" "${objects[@]}" >"$work/out" 2>"$work/err"); then
  cat "$work/err" >&2
  exit 1
fi
sed -n 's/^shlibs:Depends=//p' "$work/out"
