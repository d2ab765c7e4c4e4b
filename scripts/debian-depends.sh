#!/usr/bin/env bash
# Prints, comma-separated for a package's Depends, the Debian packages that hold the shared
# libraries the given ELF objects need, each with the least version of it they need, as
# dpkg-shlibdeps computes it from the symbols and shlibs files of those packages. The
# platform library, one of the objects, is the package's own and left out.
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
objects=() platform=""
for object in "$@"; do
  object="$(cd "$(dirname "$object")" && pwd)/$(basename "$object")"
  objects+=("$object")
  case $(basename "$object") in libqzplatform.so.*) platform=$object ;; esac
done
[ -n "$platform" ] || {
  echo "debian-depends: no libqzplatform among the objects" >&2
  exit 2
}
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$own" "$own" >"$work/debian/control"
# The platform library is the own package's, found in its folder (-x leaves the own package
# out of the list).
soname=$(readelf -d "$platform" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
printf '%s %s %s\n' "${soname%%.so.*}" "${soname##*.so.}" "$own" >"$work/debian/shlibs.local"
libdir=$(dirname "$platform")
# The sanitizers' symbols, which the program that loads a library of a sanitizer build brings,
# are reported as found nowhere: the report is shown only when dpkg-shlibdeps fails.
if ! (cd "$work" && dpkg-shlibdeps -O -x"$own" -l"$libdir" "${objects[@]}" >"$work/out" 2>"$work/err"); then
  cat "$work/err" >&2
  exit 1
fi
sed -n 's/^shlibs:Depends=//p' "$work/out"
