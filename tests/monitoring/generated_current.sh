#!/usr/bin/env bash
# Fails when regenerating the mixin (monitoring/generate.sh) gives other files than the
# committed sluicemon.rules.yml and dashboards_out/sluicemon.json.
set -euo pipefail
mon=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$mon/generate.sh" "$out"
status=0
for f in sluicemon.rules.yml dashboards_out/sluicemon.json; do
  diff -u "$mon/$f" "$out/$f" || { echo "$f differs from what monitoring/generate.sh writes"; status=1; }
done
[ $status = 0 ] && echo "the committed files are the mixin's output"
exit $status
