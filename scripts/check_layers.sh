#!/bin/sh
# The folders' include rules, checked over the sources under ROOT (default: this tree):
#   - widgets/ and stats/ include no X header of their own: widgets see Xlib's types only
#     through the drawing context (draw/canvas.h), and stats/ needs none;
#   - widgets/ and stats/ call no Xlib function (a call written X...( outside a comment);
#   - draw/ includes nothing from widgets/ or app/, stats/ nothing from draw/, widgets/ or app/,
#     and common/ nothing from another folder and no X header: the layers point downwards.
# Prints every breach as FILE:LINE: text <- rule, and exits 1 when there is one.
# Usage: check_layers.sh [ROOT]
set -u
root=${1:-$(dirname "$0")/..}

sources() { # FOLDER...
    for folder in "$@"; do
        [ -d "$root/$folder" ] && find "$root/$folder" \( -name '*.h' -o -name '*.cpp' \) -print
    done
}

breaches() {
    for f in $(sources widgets stats); do
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]X11/' "$f" |
            sed "s|^|$f:|; s|\$|  <- an X header outside draw/ and app/|"
        sed -e 's|//.*$||' "$f" | grep -nE '(^|[^A-Za-z0-9_])X[A-Z][A-Za-z0-9]*[[:space:]]*\(' |
            sed "s|^|$f:|; s|\$|  <- an Xlib call outside draw/ and app/|"
    done
    for f in $(sources draw); do
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(widgets|app)/' "$f" |
            sed "s|^|$f:|; s|\$|  <- draw/ reaching up into widgets/ or app/|"
    done
    for f in $(sources stats); do
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(draw|widgets|app)/' "$f" |
            sed "s|^|$f:|; s|\$|  <- stats/ reaching into draw/, widgets/ or app/|"
    done
    for f in $(sources common); do
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("(stats|draw|widgets|app)/|[<"]X11/)' "$f" |
            sed "s|^|$f:|; s|\$|  <- common/ reaching into another folder or X|"
    done
}

found=$(breaches)
[ -z "$found" ] && exit 0
echo "$found"
exit 1
