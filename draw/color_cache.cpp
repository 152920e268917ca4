// The process-wide colour cache behind alloc_color.
#include "draw/color_cache.h"

#include <map>
#include <tuple>

#include "common/theme.h"
#include "draw/cache_switch.h"

namespace {

// Ordered by display connection (pointer order), screen number, then packed colour.
using ColorKey = std::tuple<std::uintptr_t, int, uint32_t>;

std::map<ColorKey, unsigned long>& color_cache() {
    // Never destroyed before exit and never evicted: the program uses a handful of colours.
    static std::map<ColorKey, unsigned long> cache;
    return cache;
}

} // namespace

unsigned short xcolor_component(int c) {
    return static_cast<unsigned short>((static_cast<uint32_t>(c) << 8) & 0xFFFFu);
}

unsigned long alloc_color(Display* display, int screen, int r, int g, int b) {
    auto& cache = color_cache();
    const ColorKey key{reinterpret_cast<std::uintptr_t>(display), screen, pack_rgb({r, g, b})};
    const bool use_cache = !caches_disabled();
    if (use_cache) {
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    XColor colour{};
    colour.red = xcolor_component(r);
    colour.green = xcolor_component(g);
    colour.blue = xcolor_component(b);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, DefaultColormap(display, screen), &colour))
        return BlackPixel(display, screen);
    if (use_cache) cache[key] = colour.pixel;
    return colour.pixel;
}

unsigned long alloc_color(Display* display, int screen, Rgb colour) {
    return alloc_color(display, screen, colour.r, colour.g, colour.b);
}

std::size_t color_cache_size() {
    return color_cache().size();
}

unsigned long background_pixel(Display* display, int screen, const Theme* theme) {
    return theme ? alloc_color(display, screen, theme->background) : WhitePixel(display, screen);
}
