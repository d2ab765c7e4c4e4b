#!/usr/bin/env bash
# Builds every libFuzzer target with clang (in a build folder of its own, or in a given build
# configured with QZ_FUZZ) and runs each for a bounded time. A target that crashes fails the run
# once every target has had its time, so one run reports all of them; each failing input is kept
# under the build folder and each target's output beside it.
set -euo pipefail

# The seed folder of a fuzz target (nothing when it has none): fuzz/<folder>/corpus/<target>,
# or, for a folder whose corpus holds its seeds directly, fuzz/<folder>/corpus of the folder
# that declares the target.
fuzz_seeds() {
  local target=$1 dir declared
  dir=$(find fuzz -type d -path "*/corpus/$target" | sort | head -n 1)
  if [ -z "$dir" ]; then
    declared=$(grep -lE "qz_fuzzer\($target([[:space:]]|\$)" fuzz/*/CMakeLists.txt | head -n 1 || true)
    if [ -n "$declared" ]; then
      dir="$(dirname "$declared")/corpus"
      if [ ! -d "$dir" ] || [ -z "$(find "$dir" -maxdepth 1 -type f | head -n 1)" ]; then dir=""; fi
    fi
  fi
  [ -n "$dir" ] && echo "$dir"
  return 0
}

main() {
  local build=${1:-build-fuzz}
  local seconds=${FUZZ_SECONDS:-20}
  # A build configured with the fuzz targets (the sanitizer build of CI) serves as it is.
  if ! grep -q '^QZ_FUZZ:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
    # -O1 with line tables: what libFuzzer's own guide builds with, a quarter quicker to compile
    # than -O2 with full debug information, and a crash's stack still names file and line.
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQZ_FUZZ=ON -DQZ_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >/dev/null
  fi
  local targets
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): phony$/\1/p' | grep -v '^cmake_' | sort -u)
  if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets"
    return 0
  fi
  cmake --build "$build" --target "${targets[@]}"
  # The targets run side by side, one per core: each still has its full time.
  local t failed=() running=0 jobs
  jobs=${FUZZ_JOBS:-$(nproc)}
  mkdir -p "$build/crashes"
  rm -f "$build"/crashes/*.failed
  for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$build" "$t" "$seconds" &
    running=$((running + 1))
  done
  wait || true
  for t in "${targets[@]}"; do
    [ -e "$build/crashes/$t.failed" ] && failed+=("$t")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (inputs and output in $build/crashes)"
    return 1
  fi
}

# One target for its time; its report printed whole when it ends, a marker file left when it
# failed.
fuzz_one() {
  local build=$1 t=$2 seconds=$3 exe corpus src_corpus seeds=() log report
  exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
  corpus="$build/corpus/$t"
  log="$build/crashes/$t.log"
  mkdir -p "$corpus"
  src_corpus=$(fuzz_seeds "$t")
  [ -n "$src_corpus" ] && seeds=("$src_corpus")
  report="fuzzing $t for ${seconds}s${src_corpus:+ (seeds: $src_corpus)}"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$t-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    touch "$build/crashes/$t.failed"
    report+=$'\n'"$(grep -m 1 -E '^==[0-9]+== ?ERROR' "$log" || true)"
  fi
  printf '%s\n%s\n' "$report" "$(tail -n 3 "$log")"
}

# Run from the checkout unless sourced (the tests source it to ask fuzz_seeds about the tree
# they stand in).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  cd "$(dirname "${BASH_SOURCE[0]}")/.."
  main "$@"
fi
