#!/bin/sh
# The layer check fails on each kind of breach, each in a tree of its own, and passes a tree
# that keeps the rules (an Xlib call named only in a comment, the context's header included).
# Usage: layers_check_catches.sh CHECK_SCRIPT
set -u
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# CASE EXPECTED_STATUS FILE CONTENT
tree() {
    dir=$tmp/$1
    mkdir -p "$dir/widgets" "$dir/stats" "$dir/draw" "$dir/common"
    printf '%s\n' "$4" >"$dir/$3"
    sh "$check" "$dir" >"$dir.out" 2>&1
    got=$?
    if [ "$got" -ne "$2" ]; then
        echo "$1: status $got, expected $2"
        cat "$dir.out"
        failures=$((failures + 1))
    fi
}

tree x_header_in_widgets 1 widgets/w.h '#include <X11/Xlib.h>'
tree x_header_in_stats 1 stats/s.cpp '  #  include "X11/Xutil.h"'
tree xlib_call_in_widgets 1 widgets/w.cpp 'void f() { XDrawLine(d, w, gc, 0, 0, 1, 1); }'
tree draw_reaching_widgets 1 draw/d.cpp '#include "widgets/widget.h"'
tree draw_reaching_app 1 draw/d.h '#include "app/window.h"'
tree stats_reaching_draw 1 stats/s.h '#include "draw/fonts.h"'
tree common_reaching_stats 1 common/c.cpp '#include "stats/counters.h"'
tree x_header_in_common 1 common/c.h '#include <X11/Xlib.h>'
tree clean 0 widgets/w.cpp '#include "draw/canvas.h"
// XDrawLine is what the context calls.
void f(const Canvas& c) { c.line(0, 0, 1, 1); }'
[ "$failures" -eq 0 ]
