// Rgb: the 8-bit colour triple passed between themes, styles, widgets and the drawing core.
#pragma once

#include <cstdint>

struct Rgb {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour as 0x00RRGGBB, each component cut to its low 8 bits.
constexpr uint32_t pack_rgb(Rgb c) {
    return (static_cast<uint32_t>(c.r) & 0xFFu) << 16 | (static_cast<uint32_t>(c.g) & 0xFFu) << 8 |
           (static_cast<uint32_t>(c.b) & 0xFFu);
}
