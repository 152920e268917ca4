#!/usr/bin/env bash
# The manual page renders without a warning at 80 columns and documents every option that the
# program's own usage text lists, every environment variable and every report column.
set -euo pipefail
page=$SOURCE_DIR/docs/sluicemon.1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

MANWIDTH=80 man --warnings -l "$page" >"$out" 2>"$err"
if [ -s "$err" ]; then
  echo "man --warnings reported:"
  cat "$err"
  exit 1
fi
# Rendered lines fit the width.
long=$(awk 'length > 80' "$out")
[ -z "$long" ] || { echo "lines wider than 80 columns:"; echo "$long"; exit 1; }

# man hyphenates at line ends; join those words back before searching.
text=$(sed -e ':a' -e '/‐$/N; s/‐\n *//; ta' "$out")
missing=()
options=$("$SLUICEMON_BIN" --help | grep -o -e '--[a-z-]*' | sort -u)
for word in $options -h FENNEL_THEME FENNEL_RENDER_MODE FENNEL_ROUNDED FENNEL_NO_CACHE DISPLAY \
  INTERFACE TXQLEN RX-DROP/s TX-DROP/s RX-MISS/s FIFO-ERR/s QDISC-BACKLOG QDISC-DROPS \
  'timestamp,app,event,tcp_sockets,udp_sockets' 'tc -s qdisc show' /proc/net/softnet_stat \
  /sys/class/net 'EXIT STATUS' EXAMPLES FILES 'softnet cpu:' 'udp receive buffer:' \
  'udp send buffer:' 'tcp listen:' 'tcp backlog:' 'conntrack:' 'verdict:'; do
  grep -q -F -e "$word" <<<"$text" || missing+=("$word")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "the manual page does not mention: ${missing[*]}"
  exit 1
fi
# Every theme of the program's own list is named.
for theme in $("$SLUICEMON_BIN" --theme | awk 'NR > 1 { print $1 }'); do
  grep -q -F -e "$theme" <<<"$text" || { echo "theme $theme is not in the manual"; exit 1; }
done
echo "manual page: ok"
