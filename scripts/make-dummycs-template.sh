#!/usr/bin/env bash
# Writes the template of the temporary metadata database: a new SQLite file made from the
# DDL kept in the tree (core/metadata/QZGDO_DummyCS.sql). The file keeps the ".mdb" name the data
# server looks for, although it is no Access file (platform/ado/README.md).
#   scripts/make-dummycs-template.sh <ddl file> <template file>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <ddl file> <template file>" >&2
  exit 2
fi
ddl=$1
out=$2
# Built beside the target and renamed over it, so the target is either the old file or the
# whole new one, never half a database.
tmp=$(mktemp "$(dirname "$out")/.dummycs.XXXXXX")
trap 'rm -f "$tmp"' EXIT
sqlite3 -bail "$tmp" < "$ddl"
chmod 644 "$tmp"
mv -f "$tmp" "$out"
trap - EXIT
