#!/bin/sh
# Turns sluicemon's per-sample report, read on standard input, into node_exporter's textfile
# format. Each complete report replaces FILE.prom at once (written beside it, then renamed), so
# the collector never reads half a report:
#
#   sluicemon | scripts/report-to-textfile.sh /var/lib/prometheus/node-exporter/sluicemon.prom
#
# A report is complete when the next one begins, or when any other line or the end of input
# arrives, so FILE.prom trails the window by one sample.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: sluicemon | $0 FILE.prom" >&2
  exit 2
fi
# mawk, Debian's awk, reads a pipe in blocks unless told to take each line as it comes.
interactive=
if awk -W version 2>/dev/null | grep -q mawk; then interactive="-W interactive"; fi
exec awk $interactive -v out="$1" '
function shell_quote(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
function label(s) { gsub(/\\/, "&&", s); gsub(/"/, "\\\"", s); return "{interface=\"" s "\"}" }
function metric(name, type, help, lines) {
  if (lines == "") return ""
  return "# HELP " name " " help "\n# TYPE " name " " type "\n" lines
}
function flush(  tmp, text) {
  if (!open) return
  text = ""
  if (softnet_ok) {
    text = text metric("sluicemon_softnet_dropped_total", "counter",
      "Packets dropped because a CPU input backlog queue was full, all CPUs.",
      "sluicemon_softnet_dropped_total " sn_dropped "\n")
    text = text metric("sluicemon_softnet_time_squeezed_total", "counter",
      "Times receive processing ran out of budget with work pending, all CPUs.",
      "sluicemon_softnet_time_squeezed_total " sn_squeezed "\n")
  }
  text = text metric("sluicemon_softnet_available", "gauge",
    "1 when /proc/net/softnet_stat could be read.", "sluicemon_softnet_available " softnet_ok "\n")
  text = text metric("sluicemon_interface_tx_queue_length", "gauge",
    "Transmit queue length in packets.", m_txq)
  text = text metric("sluicemon_interface_rx_drops_per_second", "gauge",
    "Received packets dropped per second (rx_dropped).", m_rx)
  text = text metric("sluicemon_interface_tx_drops_per_second", "gauge",
    "Transmitted packets dropped per second (tx_dropped).", m_tx)
  text = text metric("sluicemon_interface_rx_missed_per_second", "gauge",
    "Packets the device missed per second (rx_missed_errors).", m_miss)
  text = text metric("sluicemon_interface_fifo_errors_per_second", "gauge",
    "Receive and transmit FIFO errors per second.", m_fifo)
  text = text metric("sluicemon_qdisc_backlog_bytes", "gauge",
    "Bytes queued in the interface qdiscs.", m_backlog)
  text = text metric("sluicemon_qdisc_drops_total", "counter",
    "Packets dropped by the interface qdiscs.", m_drops)
  tmp = out ".tmp"
  printf "%s", text > tmp
  close(tmp)
  if (system("mv -f " shell_quote(tmp) " " shell_quote(out)) != 0) exit 1
  open = 0
}
function start() {
  flush()
  open = 1; in_rows = 0; softnet_ok = 0
  m_txq = m_rx = m_tx = m_miss = m_fifo = m_backlog = m_drops = ""
}
/^softnet backlog: dropped=/ {
  start()
  split($3, a, "="); sn_dropped = a[2]
  split($5, a, "="); sn_squeezed = a[2]
  softnet_ok = 1
  next
}
/^softnet backlog: / { start(); next }
open && /^INTERFACE +TXQLEN / { in_rows = 1; next }
open && in_rows && $0 == "(no interface has recorded any drops)" { next }
# A row: a name and seven numbers (the closing "peak ..." line of the example has eight words too).
open && in_rows && NF == 8 && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+\.[0-9]$/ && $8 ~ /^[0-9]+$/ {
  l = label($1)
  m_txq = m_txq "sluicemon_interface_tx_queue_length" l " " $2 "\n"
  m_rx = m_rx "sluicemon_interface_rx_drops_per_second" l " " $3 "\n"
  m_tx = m_tx "sluicemon_interface_tx_drops_per_second" l " " $4 "\n"
  m_miss = m_miss "sluicemon_interface_rx_missed_per_second" l " " $5 "\n"
  m_fifo = m_fifo "sluicemon_interface_fifo_errors_per_second" l " " $6 "\n"
  m_backlog = m_backlog "sluicemon_qdisc_backlog_bytes" l " " $7 "\n"
  m_drops = m_drops "sluicemon_qdisc_drops_total" l " " $8 "\n"
  next
}
{ flush() }
END { flush() }
'
