#!/usr/bin/env bash
# What the window costs on the X connection: for the flat look and every theme, each on its own
# Xvfb with a watch of 65 interfaces in a network namespace, through a byte-counting proxy
# (bench/x11_proxy.py) between the program and its server:
#   - bytes each way per idle sample, and per pointer motion over the graph;
#   - CPU per motion, the program and its X server together, over paced synthetic motions;
#   - how long the program stays busy after a burst of 3000 motions;
#   - GetImage requests seen (none belong in a steady state);
# each beside the flat look's figure, and the floor: one XCopyArea of the whole window.
# Sourced by scripts/bench.sh, or run alone (root):
#   SKIP_SETUP=1 scripts/bench_x11.sh [BINARY]      BINARY: another build's sluicemon
set -uo pipefail
cd "$(dirname "$0")/.."
if [ -z "${harness_loaded:-}" ]; then
  . scripts/harness.sh
  harness_start bench_x11
fi
[ -n "${1:-}" ] && bin=$1
proxy=$root/bench/x11_proxy.py
motion=$build/tests/app/x_motion
idle_seconds=${BENCH_X11_IDLE:-6}
paced=${BENCH_X11_MOTIONS:-2000}
[ -x "$motion" ] || { echo "bench_x11: $motion is missing; build first" >&2; exit 1; }

ns=sbx-$$-a
ip netns add "$ns" || exit 1
trap 'ip netns del "$ns" 2>/dev/null; harness_cleanup' EXIT
for i in $(seq 0 31); do
  ip -n "$ns" link add "bx$i" type veth peer name "by$i" && ip -n "$ns" link set "bx$i" up &&
    ip -n "$ns" link set "by$i" up
done
ip -n "$ns" link set lo up

# CPU nanoseconds of every thread of PID (schedstat).
cpu_ns() {
  local total=0 t f
  for t in /proc/"$1"/task/*/schedstat; do
    read -r f _ <"$t" 2>/dev/null && total=$((total + f))
  done
  echo "$total"
}
stat_of() { python3 -c "import json,sys; s=json.load(open(sys.argv[1])); print(s['to_server'], s['to_client'], s['opcodes'].get('73', 0))" "$1"; }

# A free display number for the proxy.
free_display() {
  local n=$((500 + $$ % 400))
  while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo "$n"
}

# Measures one look (flat, or a theme name); prints
# "idle_up idle_down motion_up motion_down cpu_us busy_s getimage floor_us".
measure_look() {
  local look=$1 args=() xpid ppid p n0 n1 s0 s1 m0 m1 c0 c1 x0 x1 w t0 last now c
  [ "$look" = flat ] || args=(--theme "$look")
  start_xvfb
  xpid=${xvfbs[-1]}
  local real=${display#:} listen
  listen=$(free_display)
  python3 "$proxy" "$listen" "$real" "$work/stats" &
  ppid=$!
  pids+=("$ppid")
  wait_for 10 test -S "/tmp/.X11-unix/X$listen"
  ip netns exec "$ns" env DISPLAY=":$listen" "$bin" "${args[@]}" >"$work/x11.out" 2>"$work/x11.err" &
  p=$!
  pids+=("$p")
  wait_for 20 window_shown || { echo "bench_x11: no window for $look" >&2; return 1; }
  w=$(window_id)
  pointer_away
  wait_for 20 reports_past "$work/x11.out" 3
  sleep 0.5
  # Idle: samples only.
  read -r s0 r0 g0 < <(stat_of "$work/stats")
  n0=$(count_reports "$work/x11.out")
  sleep "$idle_seconds"
  sleep 0.2
  read -r s1 r1 g1 < <(stat_of "$work/stats")
  n1=$(count_reports "$work/x11.out")
  local idle_up idle_down
  idle_up=$(awk -v a="$s0" -v b="$s1" -v n="$((n1 - n0))" 'BEGIN { printf "%.1f", n ? (b - a) / n / 1024 : 0 }')
  idle_down=$(awk -v a="$r0" -v b="$r1" -v n="$((n1 - n0))" 'BEGIN { printf "%.2f", n ? (b - a) / n / 1024 : 0 }')
  # Paced motion over the graph: no sample comes while the pointer moves.
  read -r s0 r0 _ < <(stat_of "$work/stats")
  c0=$(cpu_ns "$p")
  x0=$(cpu_ns "$xpid")
  DISPLAY=$display "$motion" "$w" paced "$paced" 4000
  sleep 0.3
  c1=$(cpu_ns "$p")
  x1=$(cpu_ns "$xpid")
  sleep 0.2
  read -r s1 r1 g2 < <(stat_of "$work/stats")
  local motion_up motion_down cpu_us
  motion_up=$(awk -v a="$s0" -v b="$s1" -v n="$paced" 'BEGIN { printf "%.2f", (b - a) / n / 1024 }')
  motion_down=$(awk -v a="$r0" -v b="$r1" -v n="$paced" 'BEGIN { printf "%.2f", (b - a) / n / 1024 }')
  # The motion tool's own round trips are in the server's time: the same tool drives every
  # look, so the ratio against flat stands.
  cpu_us=$(awk -v a="$((c1 - c0 + x1 - x0))" -v n="$paced" 'BEGIN { printf "%.1f", a / n / 1000 }')
  # A burst of 3000 motions: busy until the program's CPU time stops growing.
  DISPLAY=$display "$motion" "$w" burst 3000
  t0=$(date +%s.%N)
  last=$t0
  c=$(cpu_ns "$p")
  local quiet=0
  while [ "$quiet" -lt 30 ]; do
    sleep 0.01
    now=$(cpu_ns "$p")
    if [ "$now" != "$c" ]; then
      c=$now
      last=$(date +%s.%N)
      quiet=0
    else
      quiet=$((quiet + 1))
    fi
  done
  local busy
  # Polled every 10 ms: 0.00 means less than that.
  busy=$(awk -v a="$t0" -v b="$last" 'BEGIN { printf "%.2f", b - a }')
  # The floor: one copy of the whole window, server CPU per copy.
  x0=$(cpu_ns "$xpid")
  DISPLAY=$display "$motion" "$w" copy 2000
  x1=$(cpu_ns "$xpid")
  local floor_us
  floor_us=$(awk -v a="$((x1 - x0))" 'BEGIN { printf "%.1f", a / 2000 / 1000 }')
  kill "$p" "$ppid" "$xpid" 2>/dev/null
  wait "$p" "$ppid" "$xpid" 2>/dev/null
  echo "$idle_up $idle_down $motion_up $motion_down $cpu_us $busy $((g2 - g0)) $floor_us"
}

echo
echo "== the X connection: $bin (65 interfaces; KB = 1024 bytes; ratio: look / flat)"
# BENCH_X11_LOOKS="flat nord" measures only those.
read -r -a looks <<<"${BENCH_X11_LOOKS:-flat $("$bin" --theme list 2>&1 | awk '/^  / { print $1 }' | tr '\n' ' ')}"
printf '%-18s %16s %16s %16s %16s %14s %12s %9s\n' look "idle up KB/smp" "idle down KB/smp" \
  "motion up KB" "motion down KB" "CPU/motion us" "busy 3000 s" "GetImage" | tee "$out/x11.txt"
# "FIGURE (FIGURE / FLAT)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%s (%.2f)", a, (b > 0 ? a / b : 0) }'; }
flat_fig=()
floor=
for look in "${looks[@]}"; do
  read -r -a fig < <(measure_look "$look")
  [ "${#fig[@]}" -eq 8 ] || { echo "$look: no figures"; continue; }
  [ "$look" = flat ] && flat_fig=("${fig[@]}")
  floor=${fig[7]}
  printf '%-18s %16s %16s %16s %16s %14s %12s %9s\n' "$look" \
    "$(ratio "${fig[0]}" "${flat_fig[0]}")" "$(ratio "${fig[1]}" "${flat_fig[1]}")" \
    "$(ratio "${fig[2]}" "${flat_fig[2]}")" "$(ratio "${fig[3]}" "${flat_fig[3]}")" \
    "$(ratio "${fig[4]}" "${flat_fig[4]}")" "${fig[5]}" "${fig[6]}" | tee -a "$out/x11.txt"
done
echo "floor: one XCopyArea of the whole window: 28 bytes up, 0 down, ${floor:-?} us of server CPU" |
  tee -a "$out/x11.txt"
echo "targets: <= 50 KB per idle sample and per motion; themed CPU/motion <= 1.5 x flat; busy <= 0.5 s"
