#!/bin/sh
# A steady-state repaint of the themed window reads nothing back from the server: through the
# bench's byte-counting proxy, no GetImage (opcode 73) and no GetGeometry (14) request while the
# window repaints for samples, pointer motion over the graph and a whole-window Expose; the
# copies (CopyArea, 62) that answer them are seen.
# Usage: no_read_back.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
tmp=$(mktemp -d)
xvfb= proxy= program=
trap 'kill $program $proxy $xvfb 2>/dev/null || true; wait $proxy 2>/dev/null || true; rm -rf "$tmp"' EXIT

wait_for() { # TENTHS COMMAND...
    tries=$1
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}
reports() { grep -c '^softnet backlog: ' "$tmp/out" 2>/dev/null || true; }
reports_past() { [ "$(reports)" -ge "$1" ]; }
# The proxy rewrites its counts ten times a second: wait for a count written after this point.
counts_settled() {
    touch "$tmp/mark"
    wait_for 50 stats_since_mark || { echo "the proxy wrote no counts" >&2; exit 1; }
}
stats_since_mark() { [ -n "$(find "$tmp/stats" -newer "$tmp/mark" 2>/dev/null)" ]; }
opcode() { # NAME
    python3 -c "import json,sys; s=json.load(open(sys.argv[1])); print(s['opcodes'].get(sys.argv[2], 0))" "$tmp/stats" "$1"
}

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
wait_for 300 test -s "$tmp/display" || { echo "no Xvfb" >&2; exit 1; }
real=$(cat "$tmp/display")
# The proxy claims a free display number itself (its lock file, as X servers do), so that runs
# side by side never share one.
python3 "$source/bench/x11_proxy.py" auto "$real" "$tmp/stats" &
proxy=$!
wait_for 100 test -s "$tmp/stats.display" || { echo "no proxy" >&2; exit 1; }
listen=$(cat "$tmp/stats.display")
# A whole connection through the proxy, before the program is started.
wait_for 100 xdpyinfo -display ":$listen" >/dev/null 2>&1 || { echo "the proxy does not answer" >&2; exit 1; }

DISPLAY=:$listen "$build/app/sluicemon" --theme nord >"$tmp/out" 2>"$tmp/err" &
program=$!
export DISPLAY=:$real
wait_for 300 xdotool search --name '^sluicemon - panelkit$' >/dev/null 2>&1 || { echo "no window" >&2; cat "$tmp/err" >&2; exit 1; }
w=$(xdotool search --name '^sluicemon - panelkit$' | head -n1)
xdotool mousemove 1270 1010
wait_for 150 reports_past 2 || { echo "no samples" >&2; exit 1; }
counts_settled
get0=$(opcode 73) geometry0=$(opcode 14) copy0=$(opcode 62)
n=$(reports)

"$build/tests/app/x_motion" "$w" paced 200 2000
"$build/tests/app/x_tool" expose
xdotool mousemove 1270 1010
wait_for 150 reports_past $((n + 1)) || { echo "no sample after the motion" >&2; exit 1; }
counts_settled
get1=$(opcode 73) geometry1=$(opcode 14) copy1=$(opcode 62)

echo "GetImage $get0 -> $get1, GetGeometry $geometry0 -> $geometry1, CopyArea $copy0 -> $copy1"
[ "$copy1" -gt "$copy0" ] || { echo "FAIL: the proxy saw no repaint" >&2; exit 1; }
[ "$get1" -eq "$get0" ] || { echo "FAIL: GetImage in a steady-state repaint" >&2; exit 1; }
[ "$geometry1" -eq "$geometry0" ] || { echo "FAIL: GetGeometry in a steady-state repaint" >&2; exit 1; }
echo ok
