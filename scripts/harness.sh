#!/usr/bin/env bash
# Shared by scripts/acceptance.sh, soak.sh and bench.sh, which source it after `cd` to the
# repository: the built program, private X servers, processes started in the background and
# ended at exit, two network namespaces joined by veth pairs (scripts/netns.sh), readers of
# the report, and the rows of held and failed checks with their closing table.
#
#   harness_start NAME    checks the build and root, makes $work and an empty $out
#                         (out/NAME, kept after the run), sets the exit trap
root=$PWD
build=$root/${BUILD_DIR:-build}
bin=$build/app/sluicemon
x_tool=$build/tests/app/x_tool
title='sluicemon - panelkit'
pids=()
xvfbs=()

harness_start() { # NAME
  if [ -z "${SKIP_SETUP:-}" ]; then scripts/setup.sh >/dev/null || exit 1; fi
  for f in "$bin" "$x_tool"; do
    [ -x "$f" ] || { echo "$1: $f is missing; build first" >&2; exit 1; }
  done
  if [ "$(id -u)" -ne 0 ]; then
    echo "$1: needs root (network namespaces and private mounts)" >&2
    exit 1
  fi
  work=$(mktemp -d "/tmp/sluicemon-$1.XXXXXX")
  out=$root/out/$1
  rm -rf "$out"
  mkdir -p "$out"
  ns_a=s$1-$$-a
  ns_b=s$1-$$-b
  trap harness_cleanup EXIT
}

harness_cleanup() {
  for p in "${pids[@]}" "${xvfbs[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}" "${xvfbs[@]}"; do wait "$p" 2>/dev/null; done
  ip netns del "$ns_a" 2>/dev/null
  ip netns del "$ns_b" 2>/dev/null
  rm -rf "$work"
}

# ---- results: one row per check, printed as it is made and again in the closing table ------

names=()
verdicts=()
details=()
record() { # held|FAILED NAME DETAIL
  verdicts+=("$1")
  names+=("$2")
  details+=("$3")
  printf '  %-7s %s: %s\n' "$1" "$2" "$3"
}
# Runs CONDITION as a command (no eval: its words are passed as they are) and records the row.
check() { # NAME DETAIL CONDITION...
  local name=$1 detail=$2
  shift 2
  if "$@"; then record held "$name" "$detail"; else record FAILED "$name" "$detail"; fi
}
# Prints every row and the closing "NAME: N passed, N failed"; fails unless every row held.
results_table() { # NAME [WHAT]
  local held=0 i
  echo
  echo "== $1: what held${2:+ ($2)}"
  printf '%-4s %-8s %-58s %s\n' '#' result what detail
  for i in "${!names[@]}"; do
    printf '%-4s %-8s %-58s %s\n' "$((i + 1))" "${verdicts[$i]}" "${names[$i]}" "${details[$i]}"
    [ "${verdicts[$i]}" = held ] && held=$((held + 1))
  done
  echo "$1: ${held} passed, $((${#names[@]} - held)) failed"
  [ "$held" -eq "${#names[@]}" ]
}

# Polls COMMAND every 0.1 s until it succeeds or SECONDS pass.
wait_for() { # SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Starts a private X server; sets $display.
start_xvfb() {
  local file=$work/xvfb.$RANDOM.$RANDOM
  exec 9>"$file"
  Xvfb -displayfd 9 -nolisten tcp -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfbs+=($!)
  exec 9>&-
  wait_for 30 test -s "$file" || { echo "Xvfb did not start" >&2; exit 1; }
  display=:$(head -n1 "$file")
}

# Starts the program in the background with DISPLAY=$display; sets $pid. Output goes to
# PREFIX.out and PREFIX.err. A leading "netns NS" runs it in that namespace, "wrap CMD" under a
# wrapper command line (one word list, the program and its arguments appended).
start_program() { # PREFIX [netns NS] ARGS...
  local prefix=$1
  shift
  local launcher=()
  if [ "${1:-}" = netns ]; then
    launcher=(ip netns exec "$2")
    shift 2
  fi
  "${launcher[@]}" env DISPLAY="$display" "$bin" "$@" >"$prefix.out" 2>"$prefix.err" &
  pid=$!
  pids+=("$pid")
}

# Waits for a process started here; sets $status to its exit status.
status_of() { # PID
  status=0
  wait "$1" 2>/dev/null || status=$?
}
x_close() { DISPLAY=$display "$x_tool" close >/dev/null 2>&1; }

ends_within() { # SECONDS PID
  wait_for "$1" bash -c "! kill -0 $2 2>/dev/null"
}

window_shown() { DISPLAY=$display xdotool search --name "^$title\$" >/dev/null 2>&1; }
window_id() { DISPLAY=$display xdotool search --name "^$title\$" 2>/dev/null | head -n1; }
click_at() { # X Y, window coordinates
  local w
  w=$(window_id) || return 1
  DISPLAY=$display xdotool mousemove --window "$w" "$1" "$2" click 1
}
pointer_away() { DISPLAY=$display xdotool mousemove 1270 1010; }

# Controls where the layout puts them in the default 960x680 window (the centres of the
# bottom-row widgets; Show all's box at the left of its caption).
control_y=621
click_example() { click_at 537 $control_y; }
click_show_all() { click_at 158 $control_y; }
click_stop() { click_at 398 $control_y; }
click_refresh() { click_at 293 $control_y; }
click_top_field() { click_at 99 $control_y; }

count_reports() { grep -c '^softnet backlog: ' "$1" 2>/dev/null || true; }
reports_past() { [ "$(count_reports "$1")" -ge "$2" ]; }

# Prints "REPORT VALUE" for every report line of IFACE, COLUMN counted from 1 (the name).
series() { # FILE IFACE COLUMN [FROM-REPORT]
  awk -v dev="$2" -v col="$3" -v from="${4:-0}" '
    /^softnet backlog: / { n++ }
    n > from && $1 == dev && NF == 9 { print n, $col }' "$1"
}
# The sum of a rate column of IFACE over the reports after FROM-REPORT.
column_sum() { series "$@" | awk '{ s += $2 } END { printf "%.1f\n", s + 0 }'; }
last_value() { series "$@" | tail -n1 | awk '{ print $2 }'; }
value_is() { [ "$(last_value "$1" "$2" "$3")" = "$4" ]; } # FILE IFACE COLUMN VALUE
listed_in_last_report() { # FILE IFACE
  awk -v dev="$2" '/^softnet backlog: / { found = 0 } $1 == dev && NF == 9 { found = 1 }
    END { exit !found }' "$1"
}
near() { # VALUE TARGET FRACTION
  awk -v v="$1" -v t="$2" -v f="$3" 'BEGIN { d = v - t; if (d < 0) d = -d; exit !(d <= t * f) }'
}

# ---- live watch in network namespaces ------------------------------------------------------

udp_burst() { # NS ADDR COUNT SIZE
  ip netns exec "$1" python3 - "$2" "$3" "$4" <<'PY'
import socket, sys
addr, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8 << 20)
s.setblocking(False)
for _ in range(count):
    try:
        s.sendto(b"u" * size, (addr, 9))
    except BlockingIOError:
        pass
PY
}

# Frames of an unknown ethertype, which the receiving veth end counts in rx_dropped.
raw_frames() { # NS DEV COUNT
  ip netns exec "$1" python3 - "$2" "$3" <<'PY'
import socket, sys
dev, count = sys.argv[1], int(sys.argv[2])
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind((dev, 0))
for _ in range(count):
    s.send(b"\xff" * 6 + b"\x02\x00\x00\x00\x00\x99" + b"\x88\xb6" + b"x" * 46)
PY
}

# "root_drops root_backlog children_drops" of DEV's qdiscs, from tc's raw JSON figures.
tc_figures() { # NS DEV
  ip netns exec "$1" tc -s -j qdisc show dev "$2" | python3 -c '
import json, sys
qs = json.load(sys.stdin)
root = [q for q in qs if q.get("root")][0]
kids = [q for q in qs if not q.get("root") and q.get("parent", "").split(":")[0] + ":" == root["handle"]]
print(root["drops"], root["backlog"], sum(q["drops"] for q in kids))'
}

counter() { ip netns exec "$1" cat "/sys/class/net/$2/statistics/$3"; }

# Namespaces, veth pairs and the htb tree, shared with the end-to-end tests.
. scripts/netns.sh
