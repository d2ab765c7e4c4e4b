#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it; names the files.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! out=$(git ls-files -z '*.h' '*.cpp' | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run -Werror 2>&1); then
  printf '%s\n' "$out" | grep -o '^[^:]*\.\(h\|cpp\)' | sort -u | sed 's/^/not formatted (run clang-format -i): /'
  exit 1
fi
echo "format: clean"
