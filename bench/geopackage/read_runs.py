#!/usr/bin/env python3
"""The read pair of geopackage_bench in several processes of its own, for figures a shared
machine can be judged by: per size, the median over the processes of each process's ratio
(ours over GDAL's, both medians of five runs in that process, the runs of both sides taking
turns), with the lowest and highest
ratio, each side's median time, and the peak memory each process measured for each side.

    taskset -c 6,7 bench/geopackage/read_runs.py [--processes N] BENCH [BENCH ...]

With several builds of the bench (before and after a change) their processes take turns, so
that the load of the machine falls on each alike. The machine's load is printed before and
after.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def one_process(bench):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        text = subprocess.run(
            # The runs of both sides at every size take turns in random order: a change of the
            # machine's load during the process falls on both sides alike.
            [bench, "--benchmark_filter=BM_Read_(GDO|GDAL)/", "--benchmark_enable_random_interleaving=true",
             "--benchmark_out=" + path, "--benchmark_out_format=json"],
            check=True, capture_output=True, text=True).stdout
        with open(path) as f:
            runs = json.load(f)["benchmarks"]
    finally:
        os.unlink(path)
    medians = {}
    for r in runs:
        if r.get("aggregate_name") == "median":
            side, size = re.match(r"BM_Read_(GDO|GDAL)/(\d+)", r["run_name"]).groups()
            medians[(side, int(size))] = r["real_time"]
    peaks = {}
    for line in text.splitlines():
        m = re.match(r"(\d+)\s+([\d.]+) MiB\s+([\d.]+) MiB", line)
        if m:
            peaks[int(m.group(1))] = (float(m.group(2)), float(m.group(3)))
    return medians, peaks


def main():
    args = sys.argv[1:]
    processes = 5
    if args[:1] == ["--processes"]:
        processes = int(args[1])
        args = args[2:]
    print("load before:", load())
    results = {bench: [] for bench in args}
    for _ in range(processes):
        for bench in args:
            results[bench].append(one_process(bench))
    print("load after: ", load())
    for bench in args:
        report(bench, results[bench])


def report(bench, results):
    print(bench)
    sizes = sorted({size for medians, _ in results for (_, size) in medians})
    print(f"{'records':>8} {'ratio':>6} {'lowest':>7} {'highest':>8} {'ours ms':>9} {'GDAL ms':>9}"
          f" {'ours MiB':>9} {'GDAL MiB':>9}")
    for size in sizes:
        ratios = [m[("GDO", size)] / m[("GDAL", size)] for m, _ in results]
        ours = statistics.median(m[("GDO", size)] for m, _ in results)
        gdal = statistics.median(m[("GDAL", size)] for m, _ in results)
        peaks = [p[size] for _, p in results if size in p]
        peak_ours = statistics.median(p[0] for p in peaks) if peaks else float("nan")
        peak_gdal = statistics.median(p[1] for p in peaks) if peaks else float("nan")
        print(f"{size:>8} {statistics.median(ratios):6.2f} {min(ratios):7.2f} {max(ratios):8.2f}"
              f" {ours:9.1f} {gdal:9.1f} {peak_ours:9.1f} {peak_gdal:9.1f}")


if __name__ == "__main__":
    main()
