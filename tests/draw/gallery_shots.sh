#!/bin/sh
# Takes the gallery screenshots under docs/ on a private Xvfb: flat, github-light, github-dark.
# Usage: tests/draw/gallery_shots.sh BUILD_DIR [OUT_DIR]
set -eu
build=$1
out=${2:-$(dirname "$0")/../../docs}
gallery=$build/tests/draw/panelkit_gallery
tmp=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$tmp/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
shoot() { # name, then gallery arguments
    name=$1
    shift
    "$gallery" "$@" >"$tmp/out" &
    pid=$!
    while ! grep -q '^window ' "$tmp/out"; do sleep 0.1; done
    import -window "$(cut -d' ' -f2 "$tmp/out")" "$out/gallery-$name.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
shoot flat
shoot github-light --theme github-light
shoot github-dark --theme github-dark
