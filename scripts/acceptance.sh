#!/usr/bin/env bash
# Runs the whole program as a user would and prints a table of what held: a live watch in
# network namespaces with real qdisc and device drops (and the same report without a window),
# interfaces coming and going, fixture counters that veth cannot produce, the example data
# clicked in the window, every theme in every render mode with a screenshot each, logging
# ended by signals and by a window close, and every command-line error. Needs root (namespaces, mounts); takes a few minutes.
#
#   scripts/acceptance.sh            set up and build first (scripts/setup.sh), then run
#   SKIP_SETUP=1 BUILD_DIR=build scripts/acceptance.sh [SECTION...]
#
# Sections: command_line output_paths live_watch fixtures example_data themes_and_modes
# logging (all by default).
#
# Screenshots and the program's output are kept in out/acceptance/. Exit status 0 when every
# row held.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/harness.sh
harness_start acceptance
mkdir -p "$out/shots"

live_watch() {
  echo "== live watch in network namespaces"
  make_namespaces || { record FAILED "namespaces" "ip netns add failed"; return; }
  # vA: an htb tree (root, one class, a pfifo leaf of 5 packets).
  veth_pair vA vB 231 && htb_tree vA 16kbit ||
    { record FAILED "htb tree" "set-up failed"; return; }
  # vC: device drops (the peer's smaller MTU; frames of an unknown ethertype from the peer).
  veth_pair vC vD 232 && ip -n "$ns_b" link set vD mtu 576 ||
    { record FAILED "device drops" "set-up failed"; return; }
  # vE: four transmit queues under an mq root, a tbf on each queue.
  veth_pair vE vF 233 numtxqueues 4 numrxqueues 4 &&
    ip netns exec "$ns_a" tc qdisc add dev vE root handle 1: mq &&
    for q in 1 2 3 4; do
      ip netns exec "$ns_a" tc qdisc add dev vE parent 1:$q handle 1$q: tbf rate 100kbit burst 2k limit 4k || exit 1
    done || { record FAILED "mq root" "set-up failed"; return; }

  start_xvfb
  local log=$out/live
  start_program "$log" netns "$ns_a"
  local watch=$pid
  if ! wait_for 20 reports_past "$log.out" 2; then
    record FAILED "live watch starts" "no report within 20 s ($(head -c 300 "$log.err"))"
    return
  fi

  # htb: the root already counts its leaf's drops; the report must show them once.
  local from
  from=$(count_reports "$log.out")
  udp_burst "$ns_a" 10.231.0.2 200 1000
  read -r root_drops _ kid_drops < <(tc_figures "$ns_a" vA)
  wait_for 10 value_is "$log.out" vA 8 "$root_drops"
  local shown backlog_seen
  shown=$(last_value "$log.out" vA 8 "$from")
  backlog_seen=$(series "$log.out" vA 7 "$from" | awk '$2 > m { m = $2 } END { print m + 0 }')
  check "htb tree: qdisc drops counted once" \
    "vA QDISC-DROPS $shown; tc root $root_drops, its pfifo leaf $kid_drops; largest backlog seen ${backlog_seen} B" \
    test -n "$shown" -a "$shown" = "$root_drops" -a "$root_drops" -gt 0 -a "$backlog_seen" -gt 0

  # mq: the root is the sum of its per-queue children.
  from=$(count_reports "$log.out")
  udp_burst "$ns_a" 10.233.0.2 200 1000
  read -r mq_drops _ mq_kids < <(tc_figures "$ns_a" vE)
  wait_for 10 value_is "$log.out" vE 8 "$mq_drops"
  shown=$(last_value "$log.out" vE 8 "$from")
  check "mq root over 4 veth queues: counted once" \
    "vE QDISC-DROPS $shown; tc mq root $mq_drops = its tbf children $mq_kids" \
    test -n "$shown" -a "$shown" = "$mq_drops" -a "$mq_drops" = "$mq_kids" -a "$mq_drops" -gt 0

  # Device counters: 50 datagrams too large for the peer, 30 frames the peer cannot deliver.
  from=$(count_reports "$log.out")
  local tx0 rx0
  tx0=$(counter "$ns_a" vC tx_dropped)
  rx0=$(counter "$ns_a" vC rx_dropped)
  udp_burst "$ns_a" 10.232.0.2 50 1400
  raw_frames "$ns_b" vD 30
  local tx_inc=$(($(counter "$ns_a" vC tx_dropped) - tx0)) rx_inc=$(($(counter "$ns_a" vC rx_dropped) - rx0))
  wait_for 10 reports_past "$log.out" $((from + 3))
  local tx_sum rx_sum
  tx_sum=$(column_sum "$log.out" vC 4 "$from")
  rx_sum=$(column_sum "$log.out" vC 3 "$from")
  check "device drops per second" \
    "vC TX-DROP/s summed $tx_sum for tx_dropped +$tx_inc, RX-DROP/s summed $rx_sum for rx_dropped +$rx_inc" \
    bash -c "[ $tx_inc -eq 50 ] && [ $rx_inc -eq 30 ] && $(declare -f near); near $tx_sum 50 0.15 && near $rx_sum 30 0.15"

  # An interface that appears during the watch, drops, and goes away again.
  veth_pair vG vH 234 && ip -n "$ns_b" link set vH mtu 576
  from=$(count_reports "$log.out")
  wait_for 10 reports_past "$log.out" $((from + 2))
  udp_burst "$ns_a" 10.234.0.2 40 1400
  wait_for 10 listed_in_last_report "$log.out" vG
  wait_for 10 reports_past "$log.out" $((from + 5))
  local g_sum
  g_sum=$(column_sum "$log.out" vG 4 "$from")
  ip -n "$ns_a" link del vG
  local gone_from
  gone_from=$(count_reports "$log.out")
  wait_for 10 reports_past "$log.out" $((gone_from + 2))
  check "interface created during the watch" "vG listed with TX-DROP/s summed $g_sum for 40 drops" \
    near "$g_sum" 40 0.15
  check "interface deleted during the watch" \
    "vG gone from the last report; $(($(count_reports "$log.out") - gone_from)) reports since" \
    bash -c "! $(declare -f listed_in_last_report); ! listed_in_last_report '$log.out' vG && kill -0 $watch"

  x_close
  ends_within 10 "$watch"
  status_of "$watch"
  check "live watch closes" "status $status after the close request; $(count_reports "$log.out") reports" \
    test "$status" = 0

  # The same watch over ssh, on a host without X: --no-window, no DISPLAY, ended by SIGINT.
  local headless=$out/live-no-window
  ip netns exec "$ns_a" env -u DISPLAY "$bin" --no-window >"$headless.out" 2>"$headless.err" &
  local quiet=$!
  pids+=("$quiet")
  wait_for 15 reports_past "$headless.out" 3
  kill -INT "$quiet"
  ends_within 10 "$quiet"
  status_of "$quiet"
  shown=$(last_value "$headless.out" vA 8)
  check "the report without a window" \
    "status $status; $(count_reports "$headless.out") reports, vA QDISC-DROPS $shown (tc $root_drops); $(grep -c '^sluicemon: stopped after ' "$headless.out") stop line" \
    test "$status" = 0 -a "$shown" = "$root_drops" -a "$(grep -c '^sluicemon: stopped after ' "$headless.out")" = 1
}

# ---- fixture counters ----------------------------------------------------------------------

# Rewrites the fixture's moving counters four times a second, each from the real time elapsed,
# so their rates are exact per second: rx_missed_errors 100/s, rx_fifo_errors 10/s,
# tx_fifo_errors 5/s, softnet dropped 20/s and time squeezed 4/s.
fixture_ticker() { # SYS NETDIR
  local sys=$1 net=$2 start now
  start=$(date +%s.%N)
  while :; do
    now=$(date +%s.%N)
    read -r missed rxf txf drop sq < <(awk -v a="$start" -v b="$now" \
      'BEGIN { t = b - a; printf "%d %d %d %d %d\n", 1000 + 100 * t, 10 * t, 5 * t, 300 + 20 * t, 40 + 4 * t }')
    for pair in "rx_missed_errors $missed" "rx_fifo_errors $rxf" "tx_fifo_errors $txf"; do
      set -- $pair
      echo "$2" >"$sys/eth9/statistics/.$1" && mv -f "$sys/eth9/statistics/.$1" "$sys/eth9/statistics/$1"
    done
    # Two CPUs; the second holds a constant share.
    printf '%08x %08x %08x 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n' \
      1000 "$drop" "$sq" 500 5 1 >"$net/.softnet_stat"
    mv -f "$net/.softnet_stat" "$net/softnet_stat"
    sleep 0.25
  done
}

make_fixture() { # DIR
  local sys=$1/sys
  mkdir -p "$sys/eth9/statistics" "$sys/eth10/statistics" "$1/net" "$1/empty"
  echo 1000 >"$sys/eth9/tx_queue_len"
  echo 500 >"$sys/eth10/tx_queue_len"
  for c in rx_dropped tx_dropped rx_missed_errors rx_fifo_errors tx_fifo_errors; do
    echo 0 >"$sys/eth9/statistics/$c"
    echo 0 >"$sys/eth10/statistics/$c"
  done
  cat >"$1/tc" <<'TC'
#!/bin/sh
# tc's own wording: an htb root and its leaf (the root already holds the leaf's figures), an
# ingress qdisc, and a pie root whose statistics line repeats the drop count.
cat <<'OUT'
qdisc htb 1: dev eth9 root refcnt 2 r2q 10 default 0x10 direct_packets_stat 0 direct_qlen 1000
 Sent 123456 bytes 1000 pkt (dropped 7, overlimits 12 requeues 0)
 backlog 39Kb 39p requeues 0
qdisc pfifo 10: dev eth9 parent 1:10 limit 5p
 Sent 123456 bytes 1000 pkt (dropped 7, overlimits 0 requeues 0)
 backlog 39Kb 39p requeues 0
qdisc ingress ffff: dev eth9 parent ffff:fff1 ----------------
 Sent 0 bytes 0 pkt (dropped 2, overlimits 0 requeues 0)
 backlog 0b 0p requeues 0
qdisc pie 8001: dev eth10 root refcnt 2 limit 1000p target 15ms tupdate 15ms alpha 2 beta 20
 Sent 20811000 bytes 20811 pkt (dropped 80, overlimits 0 requeues 0)
 backlog 1.5Mb 10p requeues 0
  prob 0 delay 0us
  pkts_in 20811 overlimit 0 dropped 80 maxq 511 ecn_mark 0
OUT
TC
  printf '#!/bin/sh\nexit 127\n' >"$1/no-tc"
  printf '#!/bin/sh\nexec sleep 31.5\n' >"$1/hanging-tc"
  chmod +x "$1/tc" "$1/no-tc" "$1/hanging-tc"
}

# Runs the program with SYS as /sys/class/net, TC as tc and NET as /proc/net, seen by it alone.
start_on_fixture() { # PREFIX SYS TC NET ARGS...
  local prefix=$1 sys=$2 tc=$3 net=$4
  shift 4
  DISPLAY=$display unshare -m sh -c 'mount --bind "$1" /sys/class/net && mount --bind "$2" "$(command -v tc)" &&
    mount --bind "$3" /proc/$$/net && shift 3 && exec "$@"' fixture "$sys" "$tc" "$net" \
    "$bin" "$@" >"$prefix.out" 2>"$prefix.err" &
  pid=$!
  pids+=("$pid")
}

fixtures() {
  echo "== fixture counters"
  local fx=$work/fixture
  make_fixture "$fx"
  fixture_ticker "$fx/sys" "$fx/net" &
  local ticker=$!
  pids+=("$ticker")
  start_xvfb
  local log=$out/fixture
  start_on_fixture "$log" "$fx/sys" "$fx/tc" "$fx/net" --geometry 960x680
  local run=$pid
  wait_for 20 reports_past "$log.out" 6
  kill "$ticker"
  local missed fifo softnet
  missed=$(series "$log.out" eth9 5 2 | awk '{ s += $2; n++ } END { if (n) printf "%.1f", s / n }')
  fifo=$(series "$log.out" eth9 6 2 | awk '{ s += $2; n++ } END { if (n) printf "%.1f", s / n }')
  softnet=$(awk '/^softnet backlog: dropped=/ { n++; if (n > 2) { gsub(/[(+\/s)]/, "", $4); s += $4; c++ } }
    END { if (c) printf "%.1f", s / c }' "$log.out")
  check "fixture: missed and FIFO errors, softnet drops" \
    "eth9 RX-MISS/s ~${missed:-?} (100/s), FIFO-ERR/s ~${fifo:-?} (15/s), softnet +${softnet:-?}/s (20/s)" \
    bash -c "$(declare -f near); near '${missed:-0}' 100 0.2 && near '${fifo:-0}' 15 0.25 && near '${softnet:-0}' 20 0.25"
  local b9 d9 b10 d10
  b9=$(last_value "$log.out" eth9 7)
  d9=$(last_value "$log.out" eth9 8)
  b10=$(last_value "$log.out" eth10 7)
  d10=$(last_value "$log.out" eth10 8)
  check "fixture: tc unit prefixes, children folded into the root" \
    "eth9 backlog $b9 (39Kb = 39936), drops $d9 (root 7 + ingress 2); eth10 backlog $b10 (1.5Mb = 1572864)" \
    test "$b9" = 39936 -a "$d9" = 9 -a "$b10" = 1572864
  check "fixture: a second \"dropped\" on pie's statistics line" "eth10 drops $d10 (80)" test "$d10" = 80
  x_close
  ends_within 10 "$run"
  status_of "$run"

  # No tc at all, and no softnet file.
  log=$out/no-tc
  start_on_fixture "$log" "$fx/sys" "$fx/no-tc" "$fx/empty"
  run=$pid
  wait_for 20 reports_past "$log.out" 3
  b9=$(last_value "$log.out" eth9 7)
  d9=$(last_value "$log.out" eth9 8)
  check "without tc" "$(count_reports "$log.out") reports; eth9 qdisc backlog ${b9:-?}, drops ${d9:-?}" \
    test "$(count_reports "$log.out")" -ge 3 -a "$b9" = 0 -a "$d9" = 0
  check "without softnet statistics" "$(grep -m1 '^softnet' "$log.out")" \
    grep -q '^softnet backlog: /proc/net/softnet_stat not available$' "$log.out"
  x_close
  ends_within 10 "$run"
  status_of "$run"

  # 130 interfaces, one of them named with a terminal escape sequence and holding drops.
  local many=$work/many
  mkdir -p "$many"
  for i in $(seq 100 229); do mkdir -p "$many/m$i/statistics"; done
  local esc_name
  esc_name=$(printf 'm\033[31mred')
  rm -rf "$many/m100"
  mkdir -p "$many/$esc_name/statistics"
  echo 7 >"$many/$esc_name/statistics/rx_dropped"
  log=$out/many
  start_on_fixture "$log" "$many" "$fx/no-tc" "$fx/net"
  run=$pid
  wait_for 20 reports_past "$log.out" 3
  x_close
  ends_within 10 "$run"
  status_of "$run"
  local notes
  notes=$(grep -c 'interfaces seen' "$log.err")
  check "more than 128 interfaces, all watched" "$notes message(s) of unwatched interfaces over $(count_reports "$log.out") reports" \
    test "$notes" = 0
  check "control bytes in an interface name" "listed as '$(awk '$2 == 0 && $1 ~ /^m.*red$/ { print $1; exit }' "$log.out")'" \
    bash -c "grep -q '^m?\[31mred ' '$log.out' && ! grep -q \$'\033' '$log.out'"

  # A tc that never answers: samples go on, the window still closes, no tc is left behind.
  log=$out/hanging-tc
  start_on_fixture "$log" "$fx/sys" "$fx/hanging-tc" "$fx/net"
  run=$pid
  local t0=$SECONDS
  wait_for 25 reports_past "$log.out" 3
  local n=$(count_reports "$log.out") took=$((SECONDS - t0))
  local zombies
  zombies=$(ps --ppid "$run" -o stat= | grep -c '^Z')
  x_close
  ends_within 10 "$run"
  status_of "$run"
  local left
  left=$(pgrep -fx 'sleep 31.5' | wc -l)
  check "a tc that hangs" \
    "$n reports in ${took} s; $zombies zombie children; status $status after the close; $left tc left running" \
    test "$n" -ge 3 -a "$status" = 0 -a "$left" = 0 -a "$zombies" = 0
}

# ---- the window ----------------------------------------------------------------------------

# The eight published samples: eth0 and wlan0 rows (rx tx backlog qdisc-drops) and the softnet
# sums, in the report's own formats.
expected_example() {
  cat <<'EX'
5000 0 120 0|eth0 1000 0.5 0.0 0.0 0.0 1200 0|wlan0 1000 0.2 0.0 0.0 0.0 400 0
5001 1 120 0|eth0 1000 2.0 0.5 0.0 0.0 2400 1|wlan0 1000 0.8 0.2 0.0 0.0 800 0
5004 3 121 1|eth0 1000 8.5 1.0 0.0 0.0 8500 3|wlan0 1000 3.0 0.5 0.0 0.0 3000 1
5012 8 123 2|eth0 1000 25.0 2.5 0.0 0.0 25000 8|wlan0 1000 10.0 1.0 0.0 0.0 10000 3
5032 20 128 5|eth0 1000 60.0 5.0 0.0 0.0 60000 20|wlan0 1000 25.0 2.0 0.0 0.0 25000 8
5037 5 129 1|eth0 1000 15.0 1.5 0.0 0.0 15000 23|wlan0 1000 6.0 0.6 0.0 0.0 6000 9
5038 1 129 0|eth0 1000 3.0 0.5 0.0 0.0 3000 24|wlan0 1000 1.2 0.2 0.0 0.0 1200 10
5038 0 129 0|eth0 1000 0.8 0.0 0.0 0.0 800 24|wlan0 1000 0.3 0.0 0.0 0.0 300 10
EX
}

# The example's reports in FILE, as the lines of expected_example (lo added when listed).
example_reports() { # FILE
  awk '
    /^softnet backlog: dropped=/ { if (line != "") print line
      split($3, a, "="); split($5, b, "="); d = $4; s = $6; gsub(/[(+\/s)]/, "", d); gsub(/[(+\/s)]/, "", s)
      line = a[2] " " d " " b[2] " " s; next }
    /^peak / { if (line != "") print line; line = ""; exit }
    NF == 9 && $1 != "INTERFACE" { line = line "|" $1 " " $2 " " $3 " " $4 " " $5 " " $6 " " $7 " " $8 }
  ' "$1" | tail -n 8
}

example_data() {
  echo "== the window: Show example data"
  start_xvfb
  local log=$out/example
  start_program "$log"
  local run=$pid
  if ! wait_for 15 window_shown; then
    record FAILED "Show example data" "no window ($(head -c 200 "$log.err"))"
    return
  fi
  wait_for 10 reports_past "$log.out" 1
  click_example
  wait_for 10 grep -q '^example: ok' "$log.out"
  pointer_away
  local got
  got=$(sed -n '/^example: ok/q; p' "$log.out" | example_reports /dev/stdin)
  check "Show example data: the eight published reports" "$(echo "$got" | wc -l) reports compared" \
    test "$got" = "$(expected_example)"
  check "Show example data: peak and total" "$(grep -m1 '^peak ' "$log.out")" \
    grep -qx 'peak 109.00 drops/s, 214 total drops during run' "$log.out"
  DISPLAY=$display import -window "$(window_id)" "$out/shots/example.png" 2>/dev/null

  # With "Show all" ticked the example lists lo as well, with every figure 0.
  click_show_all
  : >"$log.mark"
  local before
  before=$(grep -c '^example: ok' "$log.out")
  click_example
  wait_for 10 bash -c "[ \$(grep -c '^example: ok' '$log.out') -gt $before ]"
  pointer_away
  local lo_lines
  lo_lines=$(awk '/^example: ok/ { n++ } n == 1 && $1 == "lo" && $0 ~ /^lo +1000 +0\.0 +0\.0 +0\.0 +0\.0 +0 +0 +0\.0$/ { c++ } END { print c + 0 }' "$log.out")
  check "Show all: lo listed in the example" "$lo_lines of 8 reports list lo with zeros" test "$lo_lines" = 8

  # Top: 1 limits the example's reports to eth0 alone.
  click_top_field
  DISPLAY=$display xdotool key End BackSpace BackSpace BackSpace BackSpace type 1
  local before_top
  before_top=$(grep -c '^example: ok' "$log.out")
  click_example
  wait_for 10 bash -c "[ \$(grep -c '^example: ok' '$log.out') -gt $before_top ]"
  pointer_away
  local top_rows
  top_rows=$(awk -v n="$before_top" '/^example: ok/ { k++; next } k == n && NF == 9 && $2 ~ /^[0-9]+$/ { print $1 }' "$log.out" | sort | uniq -c | tr -s ' ' | tr '\n' ' ')
  check "Top: 1 limits the table and the report" "rows listed: $top_rows" test "$top_rows" = " 8 eth0 "

  # Stop ends the example run as it ends a watch: with its stop line, once.
  click_stop
  wait_for 5 grep -q '^sluicemon: stopped' "$log.out"
  check "Stop ends the example run with its stop line" "$(grep -m1 '^sluicemon: stopped' "$log.out")" \
    bash -c "[ \$(grep -c '^sluicemon: stopped after 8 samples; peak 109.00 drops/s, 214 total drops\$' '$log.out') = 1 ]"

  # Refresh returns to a live watch; Stop then ends it with the stop line.
  local live_from
  live_from=$(count_reports "$log.out")
  click_refresh
  pointer_away
  wait_for 10 reports_past "$log.out" $((live_from + 2))
  click_stop
  pointer_away
  wait_for 5 grep -q '^sluicemon: stopped' "$log.out"
  local after_stop
  after_stop=$(count_reports "$log.out")
  sleep 1.5
  check "Refresh, then Stop" \
    "$((after_stop - live_from)) live reports, then '$(grep -m1 '^sluicemon: stopped' "$log.out")'; $(($(count_reports "$log.out") - after_stop)) reports after it" \
    bash -c "grep -Eq '^sluicemon: stopped after [1-9][0-9]* samples; peak [0-9]+\.[0-9]{2} drops/s, [0-9]+ total drops\$' '$log.out' && [ $after_stop = \$(grep -c '^softnet backlog: ' '$log.out') ]"
  x_close
  ends_within 10 "$run"
  status_of "$run"
  check "window close" "status $status" test "$status" = 0
}

# One screenshot: THEME (or "flat") in MODE, example data shown, the whole window exposed and
# repainted before the program takes its own picture. Writes a verdict line to RESULT.
theme_shot() { # THEME MODE RESULT
  local theme=$1 mode=$2 result=$3 display
  local file=$work/xvfb.$theme.$mode
  exec 8>"$file"
  Xvfb -displayfd 8 -nolisten tcp -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
  local xvfb=$!
  exec 8>&-
  if ! wait_for 30 test -s "$file"; then
    echo "$theme $mode xvfb none 0 0 0" >"$result"
    kill "$xvfb" 2>/dev/null
    return
  fi
  display=:$(head -n1 "$file")
  # A loaded machine may take a moment between the number and the first accepted client.
  wait_for 30 bash -c "DISPLAY=$display xdpyinfo >/dev/null 2>&1"
  local shot=$out/shots/$theme-$mode.png prefix=$out/shots/$theme-$mode
  local args=(--render-mode "$mode" --screenshot "$shot")
  [ "$theme" = flat ] || args+=(--theme "$theme")
  DISPLAY=$display "$bin" "${args[@]}" >"$prefix.out" 2>"$prefix.err" &
  local run=$!
  local w=
  # The window helpers see this shot's own $display.
  wait_for 10 window_shown
  w=$(window_id)
  [ -n "$w" ] && DISPLAY=$display xdotool mousemove --window "$w" 537 $control_y click 1 mousemove 1270 1010
  wait_for 5 grep -q '^example: ok' "$prefix.out"
  DISPLAY=$display "$x_tool" expose >/dev/null 2>&1
  local status=0
  wait "$run" || status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  local size colours red=0
  size=$(identify -format '%wx%h' "$shot" 2>/dev/null)
  local unique
  unique=$(/usr/bin/convert "$shot" -unique-colors txt:- 2>/dev/null)
  colours=$(tail -n +2 <<<"$unique" | wc -l)
  # The device drops' line in the look's colour (its error colour; the plain look's red).
  local line
  case $theme in
    flat) line='#C81E1E' ;; github-dark) line='#F85149' ;; one-dark) line='#E06C75' ;;
    dracula) line='#FF5555' ;; monokai) line='#F92672' ;; tokyo-night) line='#F7768E' ;;
    catppuccin-mocha) line='#F38BA8' ;; nord) line='#BF616A' ;; solarized-dark) line='#DC322F' ;;
    gruvbox-dark) line='#FB4934' ;; github-light) line='#CF222E' ;;
    catppuccin-latte) line='#D20F39' ;; solarized-light) line='#DC322F' ;; *) line='#C81E1E' ;;
  esac
  grep -qi "$line" <<<"$unique" && red=1
  local example=0
  grep -q '^example: ok' "$prefix.out" && example=1
  echo "$theme $mode $status ${size:-none} $colours $red $example" >"$result"
}

themes_and_modes() {
  echo "== every theme in every render mode"
  local themes
  themes=$("$bin" --theme | awk 'NR > 1 { print $1 }')
  # Six at a time, each on its own X server; fewer where there are fewer processors.
  local running=() list=() max=$(($(nproc) * 2))
  [ "$max" -le 6 ] || max=6
  for theme in flat $themes; do
    for mode in immediate dirty retained; do
      while [ ${#running[@]} -ge "$max" ]; do
        local still=()
        for p in "${running[@]}"; do kill -0 "$p" 2>/dev/null && still+=("$p"); done
        running=("${still[@]}")
        [ ${#running[@]} -ge "$max" ] && sleep 0.1
      done
      theme_shot "$theme" "$mode" "$work/result.$theme.$mode" &
      running+=($!)
      list+=("$theme.$mode")
    done
  done
  for p in "${running[@]}"; do wait "$p"; done
  local bad=() total=0 same_bad=()
  for item in "${list[@]}"; do
    total=$((total + 1))
    read -r theme mode status size colours red example <"$work/result.$item" 2>/dev/null ||
      { bad+=("$item:no-result"); continue; }
    if [ "$status" != 0 ] || [ "$size" != 960x680 ] || [ "$colours" -lt 8 ] || [ "$red" != 1 ] || [ "$example" != 1 ]; then
      bad+=("$item:status=$status,size=$size,colours=$colours,graph=$red,example=$example")
    fi
  done
  # The three render modes repaint the exposed window to the same picture.
  local compared=0
  for theme in flat $themes; do
    for mode in immediate dirty; do
      compared=$((compared + 1))
      local diff
      diff=$(compare -metric AE "$out/shots/$theme-$mode.png" "$out/shots/$theme-retained.png" null: 2>&1 | head -c 80)
      [ "$diff" = 0 ] || same_bad+=("$theme-$mode:$diff")
    done
  done
  check "every theme x render mode: own screenshot of the example" \
    "$((total - ${#bad[@]}))/$total pictures 960x680 with the example's graph${bad:+; ${bad[*]:0:3}}" \
    test ${#bad[@]} -eq 0
  check "render modes repaint an exposed window alike" \
    "$((compared - ${#same_bad[@]}))/$compared pictures equal to the retained one${same_bad:+; ${same_bad[*]:0:3}}" \
    test ${#same_bad[@]} -eq 0
  echo "   pictures in $out/shots/"
}

# ---- logging -------------------------------------------------------------------------------

log_is_whole() { # FILE: the header, at least two sample rows, one shutdown row at the end
  awk -F, 'NR == 1 { ok = ($0 == "timestamp,app,event,tcp_sockets,udp_sockets"); next }
    $3 == "sample" { if (NF != 5 || $1 !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z$/) ok = 0; s++; next }
    $3 == "shutdown" { if ($0 !~ /,sluicemon,shutdown,,$/) ok = 0; d++; last = NR; next }
    { ok = 0 }
    END { exit !(ok && s >= 2 && d == 1 && last == NR) }' "$1"
}
sample_rows() { # FILE: its sample rows, 0 while it does not exist yet
  local n
  n=$(grep -c ',sample,' "$1" 2>/dev/null) || true
  echo "${n:-0}"
}
has_samples() { [ "$(sample_rows "$1")" -ge "$2" ]; }

logging() {
  echo "== logging"
  start_xvfb
  for how in TERM INT HUP close; do
    local csv=$out/log-$how.csv
    start_program "$out/log-$how" --logging "$csv" --interval 0.3
    local run=$pid
    wait_for 15 has_samples "$csv" 2
    if [ "$how" = close ]; then x_close; else kill -"$how" "$run"; fi
    ends_within 10 "$run"
    status_of "$run"
    local what="SIG$how"
    [ "$how" = close ] && what="window close"
    check "log ended by $what" \
      "status $status; $(sample_rows "$csv") sample rows, $(grep -c ',shutdown,' "$csv") shutdown row" \
      bash -c "[ '$status' = 0 ] && $(declare -f log_is_whole); log_is_whole '$csv'"
  done

  # Standard output closed by the reader (a pipeline into head): the run ends and logs it.
  local csv=$out/log-pipe.csv
  DISPLAY=$display timeout 20 "$bin" --logging "$csv" --interval 0.3 2>"$out/log-pipe.err" | head -n 3 >/dev/null
  local status=${PIPESTATUS[0]}
  check "log ended by a closed standard output" \
    "status $status; $(grep -c ',shutdown,' "$csv" 2>/dev/null) shutdown row" \
    bash -c "[ '$status' = 0 ] && [ \"\$(grep -c ',shutdown,' '$csv')\" = 1 ]"

  # A file that is not this program's log is refused and left alone.
  printf 'a,b,c\n1,2,3\n' >"$work/other.csv"
  local err
  err=$(DISPLAY=$display timeout 10 "$bin" --logging "$work/other.csv" 2>&1 >/dev/null)
  status=$?
  check "a foreign CSV file is refused" "status $status: $(head -n1 <<<"$err")" \
    bash -c "[ $status = 2 ] && [ \"\$(cat '$work/other.csv')\" = \"\$(printf 'a,b,c\n1,2,3')\" ]"
}

# ---- output paths --------------------------------------------------------------------------

output_paths() {
  echo "== output paths"
  start_xvfb
  mkfifo "$work/fifo.png" "$work/fifo.csv"
  local err
  err=$(DISPLAY=$display timeout 20 "$bin" --screenshot "$work/fifo.png" 2>&1 >/dev/null)
  status=$?
  check "screenshot onto a FIFO" "status $status: $(tail -n1 <<<"$err")" \
    test "$status" = 1 -a "$(tail -n1 <<<"$err")" = "error: cannot write screenshot $work/fifo.png"
  err=$(DISPLAY=$display timeout 20 "$bin" --screenshot /dev/full 2>&1 >/dev/null)
  status=$?
  check "screenshot onto /dev/full" "status $status: $(tail -n1 <<<"$err")" test "$status" = 1
  err=$(DISPLAY=$display timeout 20 "$bin" --logging "$work/fifo.csv" 2>&1 >/dev/null)
  status=$?
  check "log onto a FIFO without a reader" "status $status: $(head -n1 <<<"$err")" \
    bash -c "[ $status = 2 ] && grep -q '^error: cannot open logging file $work/fifo.csv' <<<'$err'"
  DISPLAY=$display timeout 20 "$bin" --quiet --screenshot "$out/shots/quiet.png" >/dev/null 2>"$work/quiet.err"
  status=$?
  check "screenshot with --quiet" "status $status; $(wc -c <"$work/quiet.err") bytes on standard error" \
    test "$status" = 0 -a ! -s "$work/quiet.err" -a -s "$out/shots/quiet.png"
}

# ---- the command line ----------------------------------------------------------------------

command_line() {
  echo "== the command line"
  local usage_first='usage: sluicemon [common options] [app options]'
  # ARGS|STATUS|FIRST LINE OF STANDARD ERROR ('' = none)
  local cases=(
    "--geometry|2|error: --geometry needs WxH"
    "--geometry 199x150|2|error: invalid --geometry '199x150' (want WxH, 200x150..7680x4320)"
    "--geometry=800x600x|2|error: invalid --geometry '800x600x' (want WxH, 200x150..7680x4320)"
    "--screenshot|2|error: --screenshot needs a file"
    "--screenshot=|2|error: --screenshot needs a file"
    "--logging|2|error: --logging needs a file"
    "--interval|2|error: --interval needs seconds"
    "--interval 0|2|error: invalid --interval '0' (must be a number > 0)"
    "--interval=5s|2|error: invalid --interval '5s' (must be a number > 0)"
    "--interval nan|2|error: invalid --interval 'nan' (must be a number > 0)"
    "--render-mode|2|error: --render-mode needs immediate|dirty|retained"
    "--render-mode fancy|2|error: invalid --render-mode 'fancy' (want immediate|dirty|retained)"
    "--frobnicate|2|error: unknown option --frobnicate"
    "--|2|error: unknown option --"
    "--theme nosuch|2|error: unknown theme 'nosuch'"
    "--no-window --screenshot x.png|2|error: --no-window cannot be used with --screenshot (there is no window to capture)"
    "--help --geometry 1x1|0|"
    "--version|0|"
    "--theme|0|"
  )
  local bad=() n=0
  for c in "${cases[@]}"; do
    IFS='|' read -r args want first <<<"$c"
    n=$((n + 1))
    local err status
    # shellcheck disable=SC2086
    err=$(DISPLAY=:9999 timeout 10 "$bin" $args 2>&1 >/dev/null)
    status=$?
    local got_first
    got_first=$(head -n1 <<<"$err")
    if [ "$status" != "$want" ] || [ "$got_first" != "$first" ]; then
      bad+=("[$args] status $status '$got_first'")
      continue
    fi
    # Usage errors end with the usage text.
    if [ "$want" = 2 ] && [[ $first != "error: unknown theme"* ]] && ! grep -qxF "$usage_first" <<<"$err"; then
      bad+=("[$args] no usage text")
    fi
  done
  local err status
  err=$(env -u FENNEL_THEME FENNEL_THEME=nosuch DISPLAY=:9999 timeout 10 "$bin" 2>&1 >/dev/null)
  status=$?
  n=$((n + 1))
  [ "$status" = 2 ] && [ "$(head -n1 <<<"$err")" = "error: unknown theme 'nosuch'" ] || bad+=("[FENNEL_THEME=nosuch] status $status")
  err=$(env -u DISPLAY timeout 10 "$bin" 2>&1 >/dev/null)
  status=$?
  n=$((n + 1))
  [ "$status" = 1 ] && [ "$err" = "sluicemon: cannot open display (--no-window watches without one)" ] || bad+=("[no DISPLAY] status $status '$err'")
  check "every command-line error" "$((n - ${#bad[@]}))/$n cases${bad:+; ${bad[*]}}" test ${#bad[@]} -eq 0
}

started=$SECONDS
sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=(command_line output_paths live_watch fixtures example_data themes_and_modes logging)
for section in "${sections[@]}"; do
  "$section"
done

results_table acceptance "$((SECONDS - started)) s"
