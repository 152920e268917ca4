// A line of text in a style, as every widget draws its captions, labels, legends and cells.
#pragma once

#include <string>

#include "draw/canvas.h"
#include "draw/fonts.h"

// Draws `text` in the style's font and text colour with its baseline at y; nothing without a
// font or text.
void draw_style_text(const Canvas& canvas, const Style& style, int x, int y,
                     const std::string& text);
