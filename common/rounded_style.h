// RoundedStyle: toolkit-wide parameters of the rounded, shaded look that a theme switches on.
#pragma once

#include <cstdint>

#include "common/rgb.h"

struct Theme;

struct RoundedStyle {
    bool enabled = false;
    double large_factor = 1.1;
    double small_factor = 0.5;
    double inner_factor = 0.9;
    int32_t radius = 16;
    int32_t border_width = 1;
    int32_t shadow_offset = 6;
    int32_t shadow_blur = 16;
    double shadow_strength = 0.45;
    double highlight = 0.07;
    double shade = 0.05;
    Rgb backdrop{13, 17, 23};
};

// The single toolkit-wide instance.
extern RoundedStyle rounded_style;

// Switches the rounded look on for `theme` unless theme is null or FENNEL_ROUNDED is "0"/"off".
void apply_rounded_style(const Theme* theme);

// False when FENNEL_ROUNDED is exactly "0" or "off": the look stays flat whatever the theme.
// The environment is read once, at the first call.
bool rounded_look_allowed();

// Forgets what FENNEL_ROUNDED said, so that the next call reads it again (tests that change it).
void reread_rounded_env();
