#!/usr/bin/env bash
# Fails when a recording rule or an alert of RULES is never named in the unit tests TESTS...
set -euo pipefail
rules=$1
shift
names=$(grep -oE '^ *- (record|alert): *[A-Za-z0-9_:]+' "$rules" | sed -E 's/^ *- (record|alert): *//' | sort -u)
[ -n "$names" ] || { echo "no rules found in $rules"; exit 1; }
missing=0
for name in $names; do
  grep -qE "(expr|alertname|name): *'?\"?$name(\{|'|\"| |\$)" "$@" || { echo "no test names $name"; missing=1; }
done
[ $missing = 0 ] && echo "$(wc -w <<<"$names") rules, each tested"
