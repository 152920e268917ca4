// What the window tells the window manager about its size and its icon, worked out without a
// display: the minimum size from the layout, and the _NET_WM_ICON data.
#pragma once

#include <span>
#include <vector>

#include "app/window_icon.h"

struct SizeHints {
    int min_width = 0;
    int min_height = 0;
};

// The smallest size the window manager may give the window: the least at which the layout
// shows everything (`least_width` x `least_height`), or in either direction the size the window
// starts with when that is smaller (a --geometry below it, a small screen), so that the first
// size is always allowed. No largest size.
SizeHints window_size_hints(int width, int height, int least_width, int least_height);

// The _NET_WM_ICON property: for each icon its width, its height and its pixels, one per item,
// as Xlib takes 32-bit property data (in longs).
std::vector<unsigned long> net_wm_icon_data(std::span<const IconImage> icons);
