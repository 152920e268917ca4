// A line of text in a style's font and text colour on the shared GC, as the graph and the list
// view draw their labels, legends and cells.
#pragma once

#include <string>

#include <X11/Xlib.h>

#include "draw/fonts.h"

// Draws `text` with its baseline at y; nothing without a font or text.
void draw_style_text(Display* display, Window window, GC gc, const Style& style, int x, int y,
                     const std::string& text);
