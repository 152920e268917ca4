#!/bin/sh
# Takes the widget gallery's screenshots under docs/ on a private Xvfb, with the toolkit's own
# PNG writer: flat, github-light, github-dark.
# Usage: tests/widgets/widget_gallery_shots.sh BUILD_DIR [OUT_DIR]
set -eu
build=$1
out=${2:-$(dirname "$0")/../../docs}
gallery=$build/tests/widgets/panelkit_widget_gallery
tmp=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$tmp/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
"$gallery" --png "$out/widgets-flat.png"
"$gallery" --theme github-light --png "$out/widgets-github-light.png"
"$gallery" --theme github-dark --png "$out/widgets-github-dark.png"
