#!/usr/bin/env bash
# Writes the sample Access warehouse: a new SQLite file made from the SQL text kept in the
# tree (samples/access/kataster.sql).
#   samples/access/make-warehouse.sh <sql file> <warehouse file>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <sql file> <warehouse file>" >&2
  exit 2
fi
sql=$1
out=$2
mkdir -p "$(dirname "$out")"
# Built beside the target and renamed over it, so the target is either the old file or the
# whole new one.
tmp=$(mktemp "$(dirname "$out")/.warehouse.XXXXXX")
trap 'rm -f "$tmp"' EXIT
sqlite3 -bail "$tmp" < "$sql"
chmod 644 "$tmp"
mv -f "$tmp" "$out"
trap - EXIT
