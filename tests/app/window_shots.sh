#!/bin/sh
# Takes the window's screenshots under docs/ with the program's own --screenshot, on private
# Xvfb servers: live and after "Show example data", flat, in a dark and in a light theme, at
# the default size (1280x1024 screen) and full screen (1920x1080 screen).
# Usage: tests/app/window_shots.sh BUILD_DIR [OUT_DIR]
set -eu
build=$1
out=${2:-$(dirname "$0")/../../docs}
program=$build/app/sluicemon
tmp=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT

# Polls COMMAND every 0.1 s for up to TENTHS tenths of a second.
wait_for() { # TENTHS COMMAND...
    tries=$1
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

start_server() {
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$tmp/display" >/dev/null 2>&1 &
    xvfb=$!
    wait_for 300 test -s "$tmp/display" || { echo "window_shots: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(cat "$tmp/display")
}

# shot NAME EXAMPLE(yes/no) ARGS...: the screenshot is taken two seconds after the start; the
# example run is clicked before that.
shot() {
    name=$1
    example=$2
    shift 2
    "$program" --quiet --screenshot "$out/window-$name.png" "$@" >/dev/null &
    pid=$!
    if [ "$example" = yes ]; then
        wait_for 150 xdotool search --name '^sluicemon - panelkit$' >/dev/null 2>&1 ||
            { echo "window_shots: no window for $name" >&2; exit 1; }
        w=$(xdotool search --name '^sluicemon - panelkit$' 2>/dev/null | head -n1)
        xdotool mousemove --window "$w" 655 562 click 1 mousemove --window "$w" 950 670
    fi
    wait "$pid"
}

for size in default fullscreen; do
    if [ "$size" = default ]; then
        start_server 1280x1024x24
        set --
    else
        start_server 1920x1080x24
        set -- --fullscreen
    fi
    for theme in flat nord github-light; do
        if [ "$theme" = flat ]; then theme_args=; else theme_args="--theme $theme"; fi
        # shellcheck disable=SC2086
        shot "$size-$theme-live" no $theme_args "$@"
        # shellcheck disable=SC2086
        shot "$size-$theme-example" yes $theme_args "$@"
    done
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
done
