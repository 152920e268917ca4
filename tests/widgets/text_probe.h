// Checks that a given text was drawn at a given place: the glyph pixels of the text are found
// by drawing it once more into a pixmap of its own, then looked up on the canvas.
#pragma once

#include <string>

#include <X11/Xlib.h>

#include "common/rgb.h"
#include "tests/support/x_canvas.h"

namespace widgettest {

// Empty when every pixel that XDrawString(x, baseline, text) sets in `font` is `colour` on the
// canvas; otherwise a description of the first misses. A text without glyph pixels is a miss.
std::string text_miss(drawtest::ProbeWindow& canvas, XFontStruct* font, int x, int baseline,
                      const std::string& text, Rgb colour);

} // namespace widgettest
