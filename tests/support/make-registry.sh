#!/usr/bin/env bash
# Registers libraries with gmhost, in the order given, into a new registry folder, for the tests
# to copy (tests/support/BuiltRegistry.h). The folder also lists in "made-from" the files it was
# made from, gmhost first, by their real paths: a test takes the copy only while none is newer.
#   tests/support/make-registry.sh <folder> <gmhost> <library>...
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 <folder> <gmhost> <library>..." >&2
  exit 2
fi
folder=$1
gmhost=$2
shift 2
mkdir -p "$(dirname "$folder")"
# Made beside the folder and renamed into place, so that a test finds a whole registry or none.
tmp=$(mktemp -d "$folder.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
for library in "$@"; do
  QZ_REGISTRY_DIR=$tmp "$gmhost" register "$(realpath "$library")" >/dev/null
done
rm -f "$tmp"/.*.lock
{
  realpath "$gmhost"
  for library in "$@"; do realpath "$library"; done
} >"$tmp/made-from"
rm -rf "$folder"
mv "$tmp" "$folder"
trap - EXIT
