#!/usr/bin/env bash
# report-to-textfile.sh on reports printed by the program's own report code: each complete
# report becomes one textfile, the last one wins, and another line closes a report at once.
set -euo pipefail
script=$1 report_lines=$2 expected_rows=$3
work=$(mktemp -d)
feeder=
cleanup() {
  [ -n "$feeder" ] && kill "$feeder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
out=$work/sluicemon.prom

check() { # NAME EXPECTED-FILE
  if ! diff -u "$2" "$out"; then
    echo "FAIL: $1"
    exit 1
  fi
}

# One report with softnet figures and three rows.
"$report_lines" rows | sh "$script" "$out"
check "one report with rows" "$expected_rows"

# A report without softnet figures and without rows replaces the previous one whole.
cat >"$work/empty.prom" <<'PROM'
# HELP sluicemon_softnet_available 1 when /proc/net/softnet_stat could be read.
# TYPE sluicemon_softnet_available gauge
sluicemon_softnet_available 0
PROM
{ "$report_lines" rows; "$report_lines" empty; } | sh "$script" "$out"
check "an empty report after one with rows" "$work/empty.prom"
[ ! -e "$out.tmp" ] || { echo "FAIL: the temporary file was left behind"; exit 1; }

# The example run's closing lines end its last report and are not taken for rows.
{
  "$report_lines" rows
  echo "peak 92.00 drops/s, 214 total drops during run"
  echo "example: ok (8 samples, synthetic queue sequence)"
} | sh "$script" "$out"
check "the example run's closing lines" "$expected_rows"

# The stop line (any line that is not part of a report) writes the report before the input
# ends: the file appears while the pipe is still open.
rm -f "$out"
mkfifo "$work/in"
sh "$script" "$out" <"$work/in" &
reader=$!
exec 3>"$work/in"
"$report_lines" rows >&3
echo "sluicemon: stopped after 3 samples; peak 27.50 drops/s, 46 total drops" >&3
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.05
done
[ -s "$out" ] || { echo "FAIL: no file before the end of input"; exit 1; }
check "a report closed by the stop line" "$expected_rows"
exec 3>&-
wait "$reader"

# Wrong use says how to use it.
if sh "$script" 2>/dev/null </dev/null; then echo "FAIL: no argument accepted"; exit 1; fi

echo "1 passed, 0 failed"
