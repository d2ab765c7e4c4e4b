#!/usr/bin/env bash
# Prints, comma-separated for a package's Depends, the Debian packages that hold the shared
# libraries the given ELF objects need: each object's NEEDED entries, found where the dynamic
# loader finds them (ldd) and looked up with dpkg -S. A library no package holds (the
# project's own) is left out; one the loader does not find is an error.
#   scripts/debian-depends.sh <object>...
set -euo pipefail
paths=()
for object in "$@"; do
  needed=$(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  # ldd prints "name => /path (0x...)", and "/path (0x...)" for the loader itself.
  found=$(ldd "$object" | awk -v needed="$needed" -v object="$object" '
    BEGIN { n = split(needed, list, "\n"); for (i = 1; i <= n; i++) want[list[i]] = 1 }
    $2 == "=>" && ($1 in want) && $3 ~ /^\// { print $3; found[$1] = 1; next }
    $1 ~ /^\// { name = $1; sub(/.*\//, "", name); if (name in want) { print $1; found[name] = 1 } }
    END {
      for (w in want) if (!(w in found)) { print object " needs " w ", which the loader does not find" > "/dev/stderr"; bad = 1 }
      exit bad
    }')
  mapfile -t -O "${#paths[@]}" paths <<<"$found"
done
# dpkg may know a file under /lib or under /usr/lib: ask by its folder's last part (the
# multiarch triplet) and its name, all in one query (dpkg -S reads its whole file list each
# time). Patterns no package matches are the project's own libraries.
mapfile -t patterns < <(printf '%s\n' "${paths[@]}" | sed -E 's|.*/([^/]+)/([^/]+)$|*/\1/\2|' | sort -u)
owners=$(dpkg -S "${patterns[@]}" 2>/dev/null || true)
sed 's/[:,].*//' <<<"$owners" | sort -u | paste -sd, - | sed 's/,/, /g'
