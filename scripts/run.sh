#!/usr/bin/env bash
# Sets up, builds and runs sluicemon. With no DISPLAY it starts a private Xvfb, runs the
# program there with --screenshot, and says where the picture is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
bin=build/app/sluicemon

if [ -n "${DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi

mkdir -p out
shot=$PWD/out/sluicemon.png
exec 3>"$PWD/out/.xvfb-display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s out/.xvfb-display ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 out/.xvfb-display)"
echo "No DISPLAY set: running sluicemon on a private X server ($DISPLAY) and taking a screenshot."
status=0
"$bin" --screenshot "$shot" "$@" || status=$?
if [ $status -eq 0 ] && [ -f "$shot" ]; then
  echo "The window as it looked after two seconds: $shot"
fi
exit $status
