// The drawing styles of the gallery programs: "default" in the theme's colours, as the window
// registers it, so that they paint as the window does, and a "dark" one to show a second style.
#pragma once

#include <cstddef>

#include <X11/Xlib.h>

#include "common/theme.h"
#include "draw/fonts.h"

inline void register_window_styles(FontRegistry& registry, Display* display, int screen) {
    const char* const font = "-misc-fixed-medium-r-normal--13-*";
    registry.display = display;
    registry.screen = screen;
    registry.add_style("default", theme_color_or(kSlotSurface, {225, 225, 225}),
                       theme_color_or(kSlotBorder, {120, 120, 120}),
                       theme_color_or(kSlotText, {60, 60, 60}),
                       theme_color_or(kSlotText, {20, 20, 20}), 6, 1, font);
    registry.add_style("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240}, 6, 1,
                       font);
    for (std::size_t i = 0; i < registry.styles.size(); ++i)
        if (registry.styles[i].name == "default") registry.default_index = static_cast<int>(i);
}
