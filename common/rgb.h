// Rgb: the 8-bit colour triple passed between themes, styles, widgets and the drawing core.
#pragma once

#include <cstdint>

struct Rgb {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
