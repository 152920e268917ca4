// A line of text on the shared GC, as every widget draws its captions, labels, legends and
// cells: font and colour set, then the bytes.
#pragma once

#include <string>
#include <string_view>

#include <X11/Xlib.h>

#include "draw/fonts.h"

// Draws `text` in `font` and `pixel` with its baseline at y; nothing without a font or text.
void draw_text_line(Display* display, Window window, GC gc, XFontStruct* font, unsigned long pixel,
                    int x, int y, std::string_view text);

// The same in a style's font and text colour.
void draw_style_text(Display* display, Window window, GC gc, const Style& style, int x, int y,
                     const std::string& text);
