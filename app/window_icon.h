// The program's icon at the sizes the window offers the window manager, embedded at build time
// from the icon the package installs (app/embed_icon.cmake writes the pixels).
#pragma once

#include <cstdint>
#include <span>

struct IconImage {
    int width = 0;
    int height = 0;
    // width x height pixels, row by row, 0xAARRGGBB, not premultiplied
    const uint32_t* argb = nullptr;
};

// The embedded sizes, smallest first: 16, 32 and 48 pixels square.
std::span<const IconImage> window_icons();
