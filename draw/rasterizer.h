// The anti-aliased rounded-box rasteriser: ARGB box images built in client memory, composed
// once over what lies under them in the picture, and kept as server-side pixmaps that a repaint
// copies.
#pragma once

#include <cstddef>
#include <optional>

#include <X11/Xlib.h>

#include "common/rgb.h"

// True when RoundedStyle.enabled is set and FENNEL_ROUNDED is neither "0" nor "off" (read once:
// see rounded_look_allowed).
bool rounding_enabled();

// Draws a shaded rounded box covering columns x0..x1-1, rows y0..y1-1 of `drawable` (shadow
// and soft edge extend around it). The box is composed over the background (`background`, else
// RoundedStyle.backdrop) and the boxes drawn before it since begin_box_layer that reach under
// it, never over pixels read back: the program knows what it painted there. The composed
// rectangle is kept as a pixmap keyed by all of that, so a repaint of the same picture only
// copies it (XCopyArea). Returns true when drawn; false when the caller must draw the shape
// flat (small box, unsuitable visual, failed image). The copy goes through a GC without
// graphics exposures.
bool rasterize_box(Display* display, Drawable drawable, int x0, int y0, int x1, int y1, int radius,
                   Rgb top, Rgb bottom, Rgb border, double strength, std::optional<Rgb> background);

// Starts a new picture: the boxes drawn from now on lie over the background alone until they
// lie over each other. A box drawn again at the place and in the look it already has in the
// current picture starts a new one too.
void begin_box_layer();

// Notes a flat rectangle the caller has drawn in `colour` into the current picture: filled
// (w x h), or outlined with thin lines as XDrawRectangle(x, y, w, h) draws it. Boxes drawn
// over it later are composed over it.
void note_flat_rect(int x, int y, int w, int h, Rgb colour, bool outline);

// Number of composed boxes kept as pixmaps (for tests and benchmarks).
std::size_t composed_box_count();
