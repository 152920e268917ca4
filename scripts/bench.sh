#!/usr/bin/env bash
# Every benchmark of the project, then the whole program's cost beside the tools a user would
# run instead, all in one run:
#   1. each build/bench/bench_* program, its ratios against the floors it measures itself;
#   2. CPU per second (own time plus the reaped tc children) and resident memory of an idle
#      live watch, flat and themed, at 5 and 65 interfaces in a network namespace, next to
#      bmon (-r 1 -o ascii) and `sar -n DEV,EDEV 1` watching the same namespace;
#   3. where the milliseconds of one sample go at each size;
#   4. what the window costs on the X connection, flat and in every theme (scripts/bench_x11.sh).
# Needs root (namespaces).
#
#   scripts/bench.sh                           set up and build first, then measure
#   SKIP_SETUP=1 BENCH_SECONDS=30 scripts/bench.sh
#   BENCH_TOOLS_ONLY=1 ...                     leave out the build/bench programs
#
# Raw outputs are kept in out/bench/.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/harness.sh
harness_start bench
seconds=${BENCH_SECONDS:-30}
hz=$(getconf CLK_TCK)

# ---- 1. the benchmarks ---------------------------------------------------------------------
echo "== benchmarks (build/bench)"
for b in "$build"/bench/bench_*; do
  [ -z "${BENCH_TOOLS_ONLY:-}" ] || break
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "   running $name"
  timeout 600 "$b" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$out/$name.txt"
done
python3 - "$out" <<'PY'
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
PY

# ---- 2. the whole program beside bmon and sar ----------------------------------------------

# Clock ticks of the children PID has reaped, in nanoseconds.
reaped_ns() { # PID
  local f
  f=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  set -- $f
  # Fields 16 and 17 of stat (cutime, cstime) are the 14th and 15th after the name.
  echo $(((${14} + ${15}) * 1000000000 / hz))
}

# CPU nanoseconds of PID and its live descendants: every thread's time on a CPU (schedstat),
# plus the children each has reaped (cutime and cstime, in clock ticks).
tree_cpu_ns() { # PID
  local total=0 p t f
  for p in $1 $(ps -o pid= --ppid "$1" 2>/dev/null); do
    if [ "$p" != "$1" ]; then
      total=$((total + $(tree_cpu_ns "$p")))
      continue
    fi
    for t in /proc/"$p"/task/*/schedstat; do
      read -r f _ <"$t" 2>/dev/null && total=$((total + f))
    done
    total=$((total + $(reaped_ns "$p")))
  done
  echo "$total"
}
tree_rss() { # PID: resident KiB of PID and its live descendants
  local total=0 p
  for p in $1 $(ps -o pid= --ppid "$1" 2>/dev/null); do
    if [ "$p" = "$1" ]; then
      total=$((total + $(awk '/^VmRSS:/ { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0)))
    else
      total=$((total + $(tree_rss "$p")))
    fi
  done
  echo "$total"
}

# Fills namespace A with veth pairs (both ends in A) until it holds COUNT interfaces with lo.
fill_namespace() { # COUNT
  local have
  have=$(ip netns exec "$ns_a" ls /sys/class/net | wc -l)
  local i=$have
  while [ "$have" -lt "$1" ]; do
    ip -n "$ns_a" link add "bx$i" type veth peer name "by$i" && ip -n "$ns_a" link set "bx$i" up &&
      ip -n "$ns_a" link set "by$i" up
    i=$((i + 1))
    have=$(ip netns exec "$ns_a" ls /sys/class/net | wc -l)
  done
}


# Runs COMMAND... in namespace A for 3 s of warm-up and $seconds of measurement; prints
# "cpu_percent rss_kib reaped_percent ms_per_report" (reports counted on standard output).
measure() {
  ip netns exec "$ns_a" env DISPLAY="$display" "$@" >"$work/measure.out" 2>"$work/measure.err" &
  local p=$!
  pids+=("$p")
  sleep 3
  local t0 c0 r0 n0 t1 c1 r1 n1 rss
  t0=$(date +%s.%N)
  c0=$(tree_cpu_ns "$p")
  r0=$(reaped_ns "$p")
  n0=$(count_reports "$work/measure.out")
  sleep "$seconds"
  c1=$(tree_cpu_ns "$p")
  r1=$(reaped_ns "$p")
  n1=$(count_reports "$work/measure.out")
  t1=$(date +%s.%N)
  rss=$(tree_rss "$p")
  kill "$p" 2>/dev/null
  wait "$p" 2>/dev/null
  awk -v c="$((c1 - c0))" -v r="$((r1 - r0))" -v n="$((n1 - n0))" -v a="$t0" -v b="$t1" -v m="$rss" \
    'BEGIN { w = b - a; printf "%.3f %d %.3f %.2f\n", 100 * c / 1e9 / w, m, 100 * r / 1e9 / w,
      n ? c / 1e6 / n : 0 }'
}

make_namespaces || { echo "bench: cannot make namespaces" >&2; exit 1; }
start_xvfb
echo
echo "== an idle live watch, ${seconds} s each (CPU: own + reaped children; memory: resident)"
printf '%-34s %10s %12s %12s\n' tool interfaces "CPU % core" "RSS MiB" | tee "$out/tools.txt"
for size in 5 65; do
  fill_namespace "$size"
  for tool in flat themed bmon sar; do
    case $tool in
    flat) read -r cpu rss reaped per < <(measure "$bin") ; label="sluicemon" ;;
    themed) read -r cpu rss reaped per < <(measure "$bin" --theme github-dark) ; label="sluicemon --theme github-dark" ;;
    bmon) read -r cpu rss reaped per < <(measure bmon -r 1 -o ascii) ; label="bmon -r 1 -o ascii" ;;
    sar) read -r cpu rss reaped per < <(measure sar -n DEV,EDEV 1) ; label="sar -n DEV,EDEV 1" ;;
    esac
    printf '%-34s %10s %12s %12s\n' "$label" "$size" "$cpu" "$(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')" |
      tee -a "$out/tools.txt"
    echo "$size $tool $cpu $reaped $per" >>"$work/cpu"
  done
done

# ---- 3. where a sample's milliseconds go ---------------------------------------------------
# Whole sample: the program's CPU time per report. The reaped children (tc, and the shell that
# starts it if any) are measured in the same run; the sysfs reads are timed by bench_read in
# the same namespace, the repaint's client side by bench_window; the rest is the report, the
# sampling maths, the tc output's parsing and the event loop.
echo
echo "== one sample, CPU milliseconds"
# The client side of a full repaint, timed by bench_window in its own run.
repaint_ms() { sed -n "s/.*repaint, $1.* \([0-9.]*\) ms CPU.*/\1/p" "$out/bench_window.txt" 2>/dev/null; }
repaint_flat=$(repaint_ms flat)
repaint_themed=$(repaint_ms themed)
printf '%-12s %-8s %14s %16s %14s %14s %14s\n' interfaces look "whole sample" "tc (children)" "sysfs reads" \
  "repaint" "the rest" | tee "$out/sample.txt"
for size in 5 65; do
  # Start again from lo alone, so both sizes are measured in the same namespace.
  for dev in $(ip netns exec "$ns_a" ls /sys/class/net); do
    [ "$dev" = lo ] || ip -n "$ns_a" link del "$dev" 2>/dev/null
  done
  fill_namespace "$size"
  ip netns exec "$ns_a" "$build/bench/bench_read" --here >"$out/bench_read_here_$size.txt" 2>&1
  reads=$(awk '/reader/ && /interfaces/ { for (i = 1; i <= NF; i++) if ($i == "reader") { printf "%.3f", $(i + 1) / 1000; exit } }' "$out/bench_read_here_$size.txt")
  for look in flat themed; do
    read -r cpu reaped per < <(awk -v s="$size" -v t="$look" '$1 == s && $2 == t { print $3, $4, $5 }' "$work/cpu")
    # Children's share of the whole, applied to the milliseconds per report.
    children=$(awk -v c="$cpu" -v r="$reaped" -v p="$per" 'BEGIN { printf "%.2f", c ? p * r / c : 0 }')
    paint=$repaint_flat
    [ "$look" = themed ] && paint=$repaint_themed
    rest=$(awk -v p="$per" -v k="$children" -v r="${reads:-0}" -v d="${paint:-0}" \
      'BEGIN { printf "%.2f", p - k - r - d }')
    printf '%-12s %-8s %14s %16s %14s %14s %14s\n' "$size" "$look" "$per" "$children" "${reads:-?}" \
      "${paint:-?}" "$rest" | tee -a "$out/sample.txt"
  done
done
# ---- 4. the X connection ------------------------------------------------------------------
harness_loaded=1
. scripts/bench_x11.sh
echo "bench: raw outputs in $out/"
