#!/usr/bin/env bash
# The pairs of geopackage_bench for (f), one condition text typed alike for the data server
# and for GDAL, and for (g), the data server's reads and inserts with SQLite's heap limit and
# without it: pinned to two cores, seven runs of each side, the runs of all of them taking
# turns in random order so that a change of the machine's load falls on every side alike.
# Prints the filter, the machine's load before and after, each side's median, and per pair
# the ratio of the medians (ours over GDAL's; with the heap limit over without it).
#
#     bench/geopackage/condition_runs.sh [BENCH [CORES]]
#
# BENCH is the built bench (by default the Release build in build-rel of this checkout),
# CORES what taskset pins it to (by default 6,7). The first run makes the file of 1,000,000
# points and keeps it in the build folder; later runs measure the same file.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${1:-$root/build-rel/bench/geopackage/geopackage_bench}"
cores="${2:-6,7}"
filter='BM_Condition_|BM_Insert_GDO|BM_Read_GDO(_Unbounded)?/10{5,6}(/|$)'

load() { cut -d' ' -f1-3 /proc/loadavg; }

out="$(mktemp)"
trap 'rm -f "$out"' EXIT

echo "bench:       $bench"
echo "filter:      $filter"
echo "pinned:      taskset -c $cores"
echo "load before: $(load)"
taskset -c "$cores" "$bench" --benchmark_filter="$filter" --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true | sed 's/\x1b\[[0-9;]*m//g' >"$out"
echo "load after:  $(load)"
echo
echo "Medians of seven runs:"
grep '_median ' "$out" | sort | awk '{ printf "  %-60s %10s %s wall %10s %s cpu\n", $1, $2, $3, $4, $5 }'
# The bench's own summary: the ratio of each pair's medians with the spread of each side.
sed -n '/^Data server over GDAL/,$p' "$out"
