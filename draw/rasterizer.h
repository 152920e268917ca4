// The anti-aliased rounded-box rasteriser: ARGB box images built in client memory, cached,
// and blended into the window.
#pragma once

#include <optional>

#include <X11/Xlib.h>

#include "common/rgb.h"

// True when RoundedStyle.enabled is set and FENNEL_ROUNDED is neither "0" nor "off".
bool rounding_enabled();

// Draws a shaded rounded box covering columns x0..x1-1, rows y0..y1-1 of `window` (shadow and
// soft edge extend around it). Returns true when drawn or wholly outside the window; false
// when the caller must draw the shape flat (small box, unsuitable visual, failed image).
bool rasterize_box(Display* display, Window window, GC gc, int x0, int y0, int x1, int y1,
                   int radius, Rgb top, Rgb bottom, Rgb border, double strength,
                   std::optional<Rgb> background);
