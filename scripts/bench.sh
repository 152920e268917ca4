#!/usr/bin/env bash
# Every benchmark of the project, then the whole program's cost beside the tools a user would
# run instead, all in one run:
#   1. each build/bench/bench_* program, its ratios against the floors it measures itself;
#   2. CPU per second (own time plus any reaped children, plus the X server over the same
#      window) and resident memory of an idle live watch, flat and themed, at 5, 65 and 1000
#      interfaces (veth pairs) in a network namespace, next to bmon (-r 1, ascii output to a
#      file and curses output on a tmux terminal, whose server is counted) and
#      `sar -n DEV,EDEV 1` watching the same namespace, with the ratio program / bmon for each;
#   3. where the milliseconds of one sample go at each size: the reading (the kernel's link and
#      qdisc dumps, timed by bench_read in the same namespace), the repaint, the rest;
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
bench/bench_table.py "$out"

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

# Fills namespace A with veth pairs (both ends in A, up) until it holds COUNT interfaces with
# lo, in one `ip -batch`; an odd remainder is one end of a pair whose peer is in namespace B.
fill_namespace() { # COUNT
  local have i batch=$work/fill.batch
  have=$(ip netns exec "$ns_a" ls /sys/class/net | wc -l)
  : >"$batch"
  i=$have
  while [ $((have + 2)) -le "$1" ]; do
    printf 'link add bx%d type veth peer name by%d\nlink set bx%d up\nlink set by%d up\n' \
      "$i" "$i" "$i" "$i" >>"$batch"
    have=$((have + 2))
    i=$((i + 1))
  done
  if [ "$have" -lt "$1" ]; then
    printf 'link add bx%d type veth peer name by%d netns %s\nlink set bx%d up\n' \
      "$i" "$i" "$ns_b" "$i" >>"$batch"
  fi
  ip -n "$ns_a" -batch "$batch"
}


# CPU nanoseconds of PID's own threads so far (not its children).
own_cpu_ns() { # PID
  local total=0 t f
  for t in /proc/"$1"/task/*/schedstat; do
    read -r f _ <"$t" 2>/dev/null && total=$((total + f))
  done
  echo "$total"
}

# Runs COMMAND... in namespace A for 3 s of warm-up and $seconds of measurement. With
# BENCH_TERMINAL set, the command runs in a terminal of its own (a detached tmux session, whose
# server is counted as the terminal); otherwise its output goes to a file. Prints
# "cpu_percent server_percent rss_kib reaped_percent ms_per_report": own CPU (with reaped
# children), the X server's or the terminal's CPU over the same window, resident memory.
measure() {
  local p server=""
  if [ -n "${BENCH_TERMINAL:-}" ]; then
    local sock=sluicemon-bench-$$
    tmux -L "$sock" -f /dev/null new-session -d -x 200 -y 60 \
      "exec ip netns exec $ns_a $*" || { echo "0 0 0 0 0"; return; }
    p=$(tmux -L "$sock" list-panes -F '#{pane_pid}' | head -n1)
    server=$(tmux -L "$sock" display-message -p '#{pid}')
  else
    ip netns exec "$ns_a" env DISPLAY="$display" "$@" >"$work/measure.out" 2>"$work/measure.err" &
    p=$!
    pids+=("$p")
  fi
  sleep 3
  local t0 c0 r0 n0 x0 t1 c1 r1 n1 x1 rss
  server_ns() { own_cpu_ns "${server:-${xvfbs[0]}}"; }
  t0=$(date +%s.%N)
  c0=$(tree_cpu_ns "$p")
  r0=$(reaped_ns "$p")
  x0=$(server_ns)
  n0=$(count_reports "$work/measure.out")
  sleep "$seconds"
  c1=$(tree_cpu_ns "$p")
  r1=$(reaped_ns "$p")
  x1=$(server_ns)
  n1=$(count_reports "$work/measure.out")
  t1=$(date +%s.%N)
  rss=$(tree_rss "$p")
  if [ -n "$server" ]; then
    tmux -L "sluicemon-bench-$$" kill-server 2>/dev/null
  else
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  fi
  awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v r="$((r1 - r0))" -v n="$((n1 - n0))" \
    -v a="$t0" -v b="$t1" -v m="$rss" \
    'BEGIN { w = b - a; printf "%.3f %.3f %d %.3f %.2f\n", 100 * c / 1e9 / w, 100 * x / 1e9 / w,
      m, 100 * r / 1e9 / w, n ? c / 1e6 / n : 0 }'
}

make_namespaces || { echo "bench: cannot make namespaces" >&2; exit 1; }
start_xvfb
echo
echo "== an idle live watch beside bmon and sar, ${seconds} s each, $(nproc) cores, $(date -u +%Y-%m-%d)"
echo "   CPU in % of one core: own (with reaped children such as tc), plus the X server over the"
echo "   same window for the program, plus the terminal (tmux) for bmon's curses output"
printf '%-36s %10s %9s %14s %9s %9s\n' tool interfaces "own %" "server/term %" "total %" "RSS MiB" |
  tee "$out/tools.txt"
sizes=${BENCH_SIZES:-5 65 1000}
for size in $sizes; do
  fill_namespace "$size"
  for tool in flat themed bmon-ascii bmon-curses sar; do
    BENCH_TERMINAL=
    case $tool in
    flat) cmd=("$bin"); label="sluicemon + Xvfb" ;;
    themed) cmd=("$bin" --theme github-dark); label="sluicemon --theme github-dark + Xvfb" ;;
    bmon-ascii) cmd=(bmon -r 1 -o ascii); label="bmon -r 1 -o ascii" ;;
    bmon-curses) cmd=(bmon -r 1 -o curses); label="bmon -r 1 -o curses + tmux"; BENCH_TERMINAL=1 ;;
    sar) cmd=(sar -n DEV,EDEV 1); label="sar -n DEV,EDEV 1" ;;
    esac
    read -r cpu server rss reaped per < <(BENCH_TERMINAL=$BENCH_TERMINAL measure "${cmd[@]}")
    # Only the program has an X server; bmon's ascii output and sar write to a file.
    case $tool in flat | themed | bmon-curses) ;; *) server=0 ;; esac
    total=$(awk -v a="$cpu" -v b="$server" 'BEGIN { printf "%.3f", a + b }')
    printf '%-36s %10s %9s %14s %9s %9s\n' "$label" "$size" "$cpu" "$server" "$total" \
      "$(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')" | tee -a "$out/tools.txt"
    echo "$size $tool $cpu $reaped $per $total" >>"$work/cpu"
  done
done
echo
# Targets for the flat look against bmon's ascii output (the lighter of bmon's two): half of
# bmon up to 65 interfaces, level with it at 1000.
for size in $sizes; do
  for look in flat themed; do
    for peer in bmon-ascii bmon-curses; do
      awk -v s="$size" -v l="$look" -v p="$peer" '
        $1 == s && $2 == l { a = $6 } $1 == s && $2 == p { b = $6 }
        END {
          t = ""
          if (l == "flat" && p == "bmon-ascii") t = (s >= 1000) ? " (target <= 1.0)" : " (target <= 0.5)"
          printf "ratio %s live watch + X server / %s at %s interfaces: %.3f%s\n", l, p, s,
            (b > 0 ? a / b : 0), t }' "$work/cpu"
    done
  done
done | tee "$out/ratios.txt"
awk '$1 == 1000 && $2 == "flat" { found = 1 } END { exit !found }' "$work/cpu" &&
  awk '$1 == "sluicemon" && $2 == "+" && $3 == "Xvfb" && $4 == 1000 {
    printf "resident memory of the flat watch at 1000 interfaces: %s MiB\n", $8 }' "$out/tools.txt" |
  tee -a "$out/ratios.txt"

# ---- 3. where a sample's milliseconds go ---------------------------------------------------
# Whole sample: the program's CPU time per report. The reading (the link and qdisc dumps,
# parsed and joined, and softnet_stat) is timed by bench_read in the same namespace, the
# repaint's client side by bench_window; the rest is the report, the sampling maths and the
# event loop. Children reaped (none, unless the kernel refused its dumps and tc ran) are shown
# apart.
echo
echo "== one sample, CPU milliseconds"
# The client side of a full repaint, timed by bench_window in its own run.
repaint_ms() { sed -n "s/.*repaint, $1.* \([0-9.]*\) ms CPU.*/\1/p" "$out/bench_window.txt" 2>/dev/null; }
repaint_flat=$(repaint_ms flat)
repaint_themed=$(repaint_ms themed)
printf '%-12s %-8s %14s %16s %14s %14s %14s\n' interfaces look "whole sample" "children" "reading" \
  "repaint" "the rest" | tee "$out/sample.txt"
for size in $sizes; do
  # Start again from lo alone, so every size is measured in the same namespace.
  ip netns del "$ns_a" 2>/dev/null
  ip netns del "$ns_b" 2>/dev/null
  make_namespaces || break
  fill_namespace "$size"
  ip netns exec "$ns_a" "$build/bench/bench_read" --here >"$out/bench_read_here_$size.txt" 2>&1
  reads=$(awk '$1 == "reading" && $2 == "(links" { v = $5 } $1 == "softnet_stat" { w = $2 }
    END { if (v != "") printf "%.3f", (v + w) / 1000 }' "$out/bench_read_here_$size.txt")
  for look in flat themed; do
    read -r cpu reaped per < <(awk -v s="$size" -v t="$look" '$1 == s && $2 == t { print $3, $4, $5 }' "$work/cpu")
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
