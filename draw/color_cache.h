// Translation of 8-bit RGB triples into pixels of the default colormap, remembered per
// (display, screen, colour) so that each distinct colour costs one server request.
#pragma once

#include <cstddef>
#include <cstdint>

#include <X11/Xlib.h>

#include "common/rgb.h"

// Pixel of (r, g, b) in the default colormap of `screen`; the screen's black pixel when the
// allocation fails (nothing is cached then, so a later call asks the server again).
// Components outside 0..255 are not rejected: only their low 8 bits reach the cache key.
unsigned long alloc_color(Display* display, int screen, int r, int g, int b);
unsigned long alloc_color(Display* display, int screen, Rgb colour);

// The 16-bit XColor component for an 8-bit one: c shifted left 8 and cut to 16 bits
// (255 becomes 0xFF00).
unsigned short xcolor_component(int c);

// The window's background: the theme's background colour, white without a theme.
struct Theme;
unsigned long background_pixel(Display* display, int screen, const Theme* theme);

// Number of colours the process-wide cache holds.
std::size_t color_cache_size();
