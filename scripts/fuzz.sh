#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a bounded time.
# A crash stops the run with the failing input kept under the build folder.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQZ_FUZZ=ON -DQZ_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): phony$/\1/p' | grep -v '^cmake_' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$build" --target "${targets[@]}"
for t in "${targets[@]}"; do
  exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/crashes"
  seeds=()
  src_corpus=$(find fuzz -type d -path "*/corpus/$t" | head -n 1)
  [ -n "$src_corpus" ] && seeds=("$src_corpus")
  echo "fuzzing $t for ${seconds}s"
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$t-" "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
done
