#!/usr/bin/env bash
# Soak: the real program, themed, watching a network namespace for SOAK_SECONDS (default 600)
# while veth interfaces appear, are renamed and disappear every few seconds, qdiscs are
# replaced, an htb tree drops packets,
# the pointer sweeps the window in bursts and every control is clicked at random. Resident
# memory, open descriptors and zombie children are read every 10 s; the run must end with the
# window's close request and status 0. Then a short run under valgrind's memcheck with the
# same kinds of input must report no errors and nothing definitely lost. Needs root; not part
# of CI.
#
#   scripts/soak.sh                      set up and build first, then soak
#   SKIP_SETUP=1 SOAK_SECONDS=900 scripts/soak.sh
#
# Figures and logs are kept in out/soak/. Exit status 0 when everything stayed flat.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/harness.sh
harness_start soak
soak_seconds=${SOAK_SECONDS:-600}
theme=${SOAK_THEME:-github-dark}

make_namespaces || { echo "soak: cannot make namespaces" >&2; exit 1; }
veth_pair vA vB 231 && htb_tree vA 100kbit ||
  { echo "soak: cannot set up the htb pair" >&2; exit 1; }

# Every 3 s a new veth pair appears and the one made four steps earlier goes, and the one
# made two steps earlier is renamed; every 5 s a burst of 100 datagrams overflows the htb
# tree; every 7 steps the ingress qdisc of vA comes or goes, and the pfifo leaf is replaced.
churn() {
  local step=0
  while :; do
    local n=$((step % 16))
    ip -n "$ns_a" link del "vx$(((step + 12) % 16))" 2>/dev/null
    ip -n "$ns_a" link del "vz$(((step + 12) % 16))" 2>/dev/null
    ip -n "$ns_a" link add "vx$n" type veth peer name "vy$n" netns "$ns_b" 2>/dev/null &&
      ip -n "$ns_a" link set "vx$n" up
    local r=$(((step + 14) % 16))
    ip -n "$ns_a" link set "vx$r" down 2>/dev/null && ip -n "$ns_a" link set "vx$r" name "vz$r" &&
      ip -n "$ns_a" link set "vz$r" up
    if [ $((step % 7)) -eq 0 ]; then
      ip netns exec "$ns_a" tc qdisc del dev vA ingress 2>/dev/null ||
        ip netns exec "$ns_a" tc qdisc add dev vA ingress
      ip netns exec "$ns_a" tc qdisc replace dev vA parent 1:10 pfifo limit 5
    fi
    [ $((step % 5)) -eq 0 ] && udp_burst "$ns_a" 10.231.0.2 100 1000
    step=$((step + 1))
    sleep 3
  done
}

# Controls and areas of the fixed layout, as "x y" centres.
controls=("355 562" "490 562" "655 562" "165 562" "105 562" "480 180" "480 400" "480 40")
pointer_burst() { # WINDOW: 200 motions across the whole window in one xdotool call
  local args=() i
  for i in $(seq 200); do
    args+=(mousemove --window "$1" $((RANDOM % 950 + 5)) $((RANDOM % 670 + 5)))
  done
  DISPLAY=$display xdotool "${args[@]}" 2>/dev/null
}
random_input() { # WINDOW
  local w=$1 c=${controls[$((RANDOM % ${#controls[@]}))]}
  set -- $c
  case $((RANDOM % 6)) in
  0) DISPLAY=$display xdotool mousemove --window "$w" "$1" "$2" click 4 click 4 click 5 ;;
  1) DISPLAY=$display xdotool mousemove --window "$w" "$1" "$2" mousedown 1 \
    mousemove --window "$w" $(($1 + 60)) "$2" mouseup 1 ;;
  2) DISPLAY=$display xdotool mousemove --window "$w" 105 562 click 1 key End BackSpace BackSpace \
    type "$((RANDOM % 40))" ;;
  *) DISPLAY=$display xdotool mousemove --window "$w" "$1" "$2" click 1 ;;
  esac
  [ $((RANDOM % 4)) -eq 0 ] && DISPLAY=$display "$x_tool" expose >/dev/null 2>&1
  # Mostly keep a live watch going, so samples are taken between the inputs.
  [ $((RANDOM % 3)) -eq 0 ] && DISPLAY=$display xdotool mousemove --window "$w" 355 562 click 1
  DISPLAY=$display xdotool mousemove 1270 1010
}

# "rss_kib fds counter_fds interfaces threads zombies" of PID. fds is the steady count of
# descriptors other than the interface counter files the program keeps open: the least of
# three readings 0.2 s apart, since a sample holds tc's pipe for a few milliseconds.
# counter_fds are the files under /sys held at that reading, interfaces how many the watched
# namespace lists then.
figures() {
  local rss fds=-1 counter_fds=0 threads zombies interfaces i n s l
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  for i in 1 2 3; do
    n=0 s=0
    for l in /proc/"$1"/fd/*; do
      case $(readlink "$l" 2>/dev/null) in
      "") ;;
      /sys/*) s=$((s + 1)) ;;
      *) n=$((n + 1)) ;;
      esac
    done
    if [ "$fds" -lt 0 ] || [ "$n" -lt "$fds" ]; then fds=$n counter_fds=$s; fi
    [ "$i" = 3 ] || sleep 0.2
  done
  interfaces=$(ip netns exec "$ns_a" ls /sys/class/net 2>/dev/null | wc -l)
  zombies=$(ps --ppid "$1" -o stat= 2>/dev/null | grep -c '^Z')
  echo "${rss:-0} $fds $counter_fds $interfaces ${threads:-0} $zombies"
}

echo "== soak: $soak_seconds s, theme $theme"
start_xvfb
churn &
pids+=($!)
start_program "$out/soak" netns "$ns_a" --theme "$theme" --logging "$out/soak.csv" --interval 5
watch=$pid
wait_for 20 window_shown || { echo "soak: no window" >&2; cat "$out/soak.err" >&2; exit 1; }
w=$(window_id)
echo "seconds,rss_kib,fds,counter_fds,interfaces,threads,zombies,reports" >"$out/figures.csv"
t0=$SECONDS
next_figure=0
next_burst=5
max_zombies=0
while [ $((SECONDS - t0)) -lt "$soak_seconds" ] && kill -0 "$watch" 2>/dev/null; do
  now=$((SECONDS - t0))
  if [ "$now" -ge "$next_figure" ]; then
    read -r rss fds counter_fds interfaces threads zombies < <(figures "$watch")
    echo "$now,$rss,$fds,$counter_fds,$interfaces,$threads,$zombies,$(count_reports "$out/soak.out")" >>"$out/figures.csv"
    [ "$zombies" -gt "$max_zombies" ] && max_zombies=$zombies
    next_figure=$((next_figure + 10))
  fi
  if [ "$now" -ge "$next_burst" ]; then
    pointer_burst "$w"
    DISPLAY=$display xdotool mousemove 1270 1010
    next_burst=$((now + 15 + RANDOM % 10))
  fi
  random_input "$w"
  sleep "$((RANDOM % 3 + 1)).$((RANDOM % 10))"
done
alive=0
kill -0 "$watch" 2>/dev/null && alive=1
read -r rss fds counter_fds interfaces threads zombies < <(figures "$watch")
echo "$((SECONDS - t0)),$rss,$fds,$counter_fds,$interfaces,$threads,$zombies,$(count_reports "$out/soak.out")" >>"$out/figures.csv"
x_close
ends_within 15 "$watch"
status_of "$watch"
# Any tc still running in the watched namespace was left behind by the program.
tc_left=0
for p in $(ip netns pids "$ns_a"); do
  [ "$(cat "/proc/$p/comm" 2>/dev/null)" = tc ] && tc_left=$((tc_left + 1))
done

# Flat: after the first minute, resident memory grows by less than 1 MiB, and over the last
# two thirds of the run by at most 16 KiB; the steady descriptor count never changes; the
# counter files held (none while the kernel answers its dumps) never exceed seven per
# interface listed (one interface of slack for a change between the sample and the reading).
summary=$(awk -F, -v warm=60 -v late="$((soak_seconds / 3))" 'NR > 1 && $1 >= warm {
    if (!n++) { r0 = $2; f0 = $3 } if ($2 > rmax) rmax = $2; if (fmin == "" || $3 < fmin) fmin = $3
    if ($3 > fmax) fmax = $3; r1 = $2; rep = $8
    if ($4 > 7 * ($5 + 1)) over++
    if ($1 >= late) { if (!m++) rl = $2; if ($2 > lmax) lmax = $2 } }
  END { printf "%d %d %d %d %d %d %d %d %d %d\n", r0, r1, rmax, fmin, fmax, rep, n, rl, lmax, over }' "$out/figures.csv")
read -r rss_warm rss_end rss_max fd_min fd_max reports points rss_late rss_late_max fd_over <<<"$summary"
shutdowns=$(grep -c ',shutdown,' "$out/soak.csv")
check "no crash, closes" "alive after $soak_seconds s; status $status after the close; $reports reports" \
  test "$alive" = 1 -a "$status" = 0
check "resident memory flat" \
  "after 60 s ${rss_warm} KiB, at the end ${rss_end} KiB, highest ${rss_max} KiB ($points readings)" \
  test "$points" -ge 2 -a $((rss_max - rss_warm)) -lt 1024
check "resident memory flat late" \
  "from $((soak_seconds / 3)) s ${rss_late} KiB, highest after ${rss_late_max} KiB" \
  test $((rss_late_max - rss_late)) -le 16
check "open descriptors flat" \
  "steady $fd_min..$fd_max besides the counter files; $fd_over readings with more than seven counter files per interface" \
  test "$fd_min" = "$fd_max" -a "$fd_over" = 0
check "no zombie tc" "at most $max_zombies zombie children; $tc_left tc running after the end" \
  test "$max_zombies" = 0 -a "$tc_left" = 0
check "log closed once" "$shutdowns shutdown row" test "$shutdowns" = 1

# ---- valgrind ------------------------------------------------------------------------------
echo "== memcheck"
vlog=$out/memcheck.log
ip netns exec "$ns_a" env DISPLAY="$display" valgrind --tool=memcheck --leak-check=full \
  --show-leak-kinds=definite --errors-for-leak-kinds=definite --log-file="$vlog" \
  "$bin" --theme "$theme" --logging "$out/memcheck.csv" --interval 1 \
  >"$out/memcheck.out" 2>"$out/memcheck.err" &
vpid=$!
pids+=("$vpid")
if wait_for 90 window_shown; then
  w=$(window_id)
  wait_for 60 reports_past "$out/memcheck.out" 3
  for c in "655 562" "165 562" "355 562" "490 562" "355 562"; do
    set -- $c
    DISPLAY=$display xdotool mousemove --window "$w" "$1" "$2" click 1
    sleep 1
  done
  pointer_burst "$w"
  DISPLAY=$display "$x_tool" expose >/dev/null 2>&1
  DISPLAY=$display xdotool mousemove 1270 1010
  wait_for 60 reports_past "$out/memcheck.out" "$(($(count_reports "$out/memcheck.out") + 3))"
  x_close
fi
ends_within 120 "$vpid"
status_of "$vpid"
errors=$(awk '/ERROR SUMMARY:/ { print $4 }' "$vlog" | tail -n1)
definite=$(awk '/definitely lost:/ { gsub(",", "", $4); print $4 }' "$vlog" | tail -n1)
check "memcheck" \
  "status $status; ${errors:-?} errors; ${definite:-0} bytes definitely lost; $(count_reports "$out/memcheck.out") reports" \
  test "$status" = 0 -a "${errors:-x}" = 0 -a "${definite:-0}" = 0

echo "soak: figures in $out/figures.csv, memcheck log $vlog"
results_table soak
