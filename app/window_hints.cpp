// The window's size hints and icon data.
#include "app/window_hints.h"

#include <algorithm>

// Both results depend only on the arguments: the minimum is the starting size held between 1 and
// the layout's least, so a width of 800 against a least of 500 gives 500, and 300 stays 300.
SizeHints window_size_hints(int width, int height, int least_width, int least_height) {
    return {std::clamp(width, 1, std::max(1, least_width)),
            std::clamp(height, 1, std::max(1, least_height))};
}

std::vector<unsigned long> net_wm_icon_data(std::span<const IconImage> icons) {
    std::vector<unsigned long> data;
    for (const IconImage& icon : icons) {
        // An icon without a size or pixels is left out whole, because a header without its pixels
        // would shift the reading of the icons after it.
        if (icon.width <= 0 || icon.height <= 0 || !icon.argb) continue;
        data.push_back(static_cast<unsigned long>(icon.width));
        data.push_back(static_cast<unsigned long>(icon.height));
        const std::size_t n = static_cast<std::size_t>(icon.width) * icon.height;
        data.insert(data.end(), icon.argb, icon.argb + n);
    }
    return data;
}
