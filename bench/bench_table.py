#!/usr/bin/env python3
"""Reads the outputs of the build/bench programs kept in a folder (bench_NAME.txt each) and
prints one table of every ratio against the floor measured in the same run, with its target,
then the timings that have no floor of their own.

    bench/bench_table.py out/bench
"""
import glob, os, re, sys
rows = []
timings = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "bench_*.txt"))):
    bench = os.path.basename(path)[:-4]
    for line in open(path, errors="replace"):
        line = line.rstrip()
        m = re.match(r"(.*): ([0-9.]+) \(target <= ([0-9.]+)\)", line)
        if m:
            rows.append((bench, m.group(1), float(m.group(2)), "<= " + m.group(3)))
            continue
        m = re.match(r"(.*?)\s+(\d+) interfaces\s+reader\s+([0-9.]+) us\s+floor\s+([0-9.]+) us\s+reader/floor ([0-9.]+)", line)
        if m:
            rows.append((bench, "%s, %s interfaces: reader / openat+read floor" % (m.group(1), m.group(2)), float(m.group(5)), ""))
            continue
        m = re.match(r"ratio (.*): ([0-9.]+)(.*)", line)
        if m:
            rows.append((bench, m.group(1), float(m.group(2)), m.group(3).strip(" ()")))
            continue
        m = re.match(r"\s+(\S+)\s+(\d+) requests\s+draw\s+([0-9.]+) us\s+floor\s+([0-9.]+) us \((.*)\)\s+ratio ([0-9.]+)", line)
        if m:
            rows.append((bench, "%s draw / %s" % (m.group(1), m.group(5)), float(m.group(6)), ""))
            continue
        m = re.match(r"\s+(.*?)\s+repaint\s+([0-9.]+) ms.*floor \((.*?)\)\s+([0-9.]+) ms\s+ratio ([0-9.]+) \(target <= ([0-9.]+)\)", line)
        if m:
            rows.append((bench, "full repaint, %s / %s" % (m.group(1), m.group(3)), float(m.group(5)), "<= " + m.group(6)))
            continue
        m = re.search(r"\bratio=([0-9.]+)", line)
        if m:
            rows.append((bench, "resident memory at the end / after the first 200 samples", float(m.group(1)), ""))
            continue
        m = re.match(r"(BM_\S+)\s+([0-9.]+) (ns|us|ms)\s+([0-9.]+) (ns|us|ms)\s+\d+.*budget_us=([0-9.]+)", line)
        if m:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[m.group(5)]
            rows.append((bench, m.group(1) + " CPU time / budget", float(m.group(4)) * scale / float(m.group(6)), "<= 1"))
            continue
        m = re.match(r"(BM_\S+)\s+([0-9.]+) (ns|us|ms)\s+([0-9.]+) (ns|us|ms)\s+\d+", line)
        if m:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[m.group(5)]
            timings.append((bench, m.group(1), float(m.group(4)) * scale))
print()
print("%-22s %-72s %8s  %s" % ("benchmark", "ratio against the floor measured in the same run", "ratio", "target"))
for bench, measure, ratio, limit in rows:
    print("%-22s %-72s %8.3f  %s" % (bench, measure[:72], ratio, limit))
print()
print("%-22s %-72s %8s" % ("benchmark", "timings without a floor of their own", "CPU us"))
for bench, measure, us in timings:
    print("%-22s %-72s %8.3f" % (bench, measure[:72], us))
