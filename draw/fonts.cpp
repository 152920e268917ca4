// The style registry, the font and text-width caches, and the ellipsis rule.
#include "draw/fonts.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "draw/cache_switch.h"
#include "draw/color_cache.h"

namespace {

// Per-byte width used when a style has no font.
constexpr int kNoFontCharWidth = 8;

// Fonts live until the display is closed, so the cache is never destroyed: it keeps the font
// structures reachable to the very end.
std::map<std::pair<std::uintptr_t, std::string>, XFontStruct*>& font_cache() {
    static auto* cache = new std::map<std::pair<std::uintptr_t, std::string>, XFontStruct*>;
    return *cache;
}

std::unordered_map<std::string, int>& width_cache() {
    static auto* cache = new std::unordered_map<std::string, int>;
    return *cache;
}

} // namespace

// The key pairs the connection pointer with the name, because a font structure loaded on one
// display is no use on another. An empty name returns null without asking the server.
XFontStruct* load_font_cached(Display* display, const std::string& name) {
    if (name.empty()) return nullptr;
    const bool use_cache = !caches_disabled();
    const auto key = std::make_pair(reinterpret_cast<std::uintptr_t>(display), name);
    auto& cache = font_cache();
    if (use_cache) {
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    XFontStruct* font = XLoadQueryFont(display, name.c_str());
    // Only successful loads are stored, so a name that failed is asked for again on the next call.
    if (font && use_cache) cache[key] = font;
    return font;
}

std::string font_failure_message(const std::string& requested) {
    std::string message = "Failed to load any font (tried: ";
    if (!requested.empty()) message += requested + ", ";
    message += "fixed, helvetica)\n";
    return message;
}

void FontRegistry::add_style(const std::string& name, Rgb fill, Rgb active, Rgb border, Rgb text,
                             int radius, int line_width, const std::string& font_name) {
    Style style;
    style.fill_pixel = alloc_color(display, screen, fill);
    style.active_pixel = alloc_color(display, screen, active);
    style.border_pixel = alloc_color(display, screen, border);
    style.text_pixel = alloc_color(display, screen, text);
    style.fill_rgb = fill;
    style.active_rgb = active;
    style.border_rgb = border;
    style.text_rgb = text;
    // Styles added here are marked rounded, unlike the blank Style that find_style returns for an
    // empty registry.
    style.rounded = true;
    style.radius = radius;
    style.line_width = line_width;
    style.name = name;

    XFontStruct* font = nullptr;
    // The requested font comes first, then "fixed", then "helvetica"; each step runs only while no
    // font has been found.
    if (!font_name.empty()) font = load_font_cached(display, font_name);
    if (!font) font = load_font_cached(display, "fixed");
    if (!font) font = load_font_cached(display, "helvetica");
    if (!font) {
        const std::string message = font_failure_message(font_name);
        std::fputs(message.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    style.font = font;
    styles.push_back(std::move(style));
}

// Returns a copy, so later changes to the registry do not reach it. When names repeat, the style
// added first wins.
Style find_style(FontRegistry& registry, const std::string& name) {
    if (!name.empty()) {
        for (const Style& style : registry.styles)
            if (style.name == name) return style;
    }
    if (registry.styles.empty()) return Style{};
    // An index outside the list is reset in the registry itself, not just for this call, which is
    // why the registry is taken by non-const reference. With three styles, an index of 3 or -1
    // becomes 0.
    if (registry.default_index < 0 ||
        static_cast<std::size_t>(registry.default_index) >= registry.styles.size())
        registry.default_index = 0;
    return registry.styles[static_cast<std::size_t>(registry.default_index)];
}

std::string text_width_key(unsigned long font_id, const std::string& text) {
    std::string key = std::to_string(font_id);
    // The NUL ends the decimal id, so font 12 with text "3a" and font 123 with text "a" get
    // different keys.
    key.push_back('\0');
    key += text;
    return key;
}

std::size_t text_width_cache_size() {
    return width_cache().size();
}

int text_width(XFontStruct* font, const std::string& text) {
    if (!font) return kNoFontCharWidth * static_cast<int>(text.size());
    if (caches_disabled()) return XTextWidth(font, text.data(), static_cast<int>(text.size()));
    auto& cache = width_cache();
    std::string key = text_width_key(font->fid, text);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const int width = XTextWidth(font, text.data(), static_cast<int>(text.size()));
    // The check comes before the insert: at 512 entries the new one still goes in, making 513, and
    // the next new text empties the cache and is stored alone.
    if (cache.size() > kTextWidthCacheLimit) cache.clear();
    cache.emplace(std::move(key), width);
    return width;
}

std::string shorten_to_fit(const std::string& text, int width,
                           const std::function<int(const std::string&)>& measure,
                           const std::string& mark, NarrowRoom narrow) {
    const bool bare = narrow == NarrowRoom::BarePrefix;
    if (bare && width <= 0) return std::string();
    if (measure(text) <= width) return text;
    std::string rest = text;
    if (bare && width < measure(mark)) {
        // Too narrow for the mark: a bare prefix, never a partial mark.
        while (!rest.empty() && measure(rest) > width)
            rest.pop_back();
        return rest;
    }
    while (!rest.empty() && measure(rest + mark) > width)
        rest.pop_back();
    return rest + mark;
}

std::string fit_text_with(const std::string& text, int width,
                          const std::function<int(const std::string&)>& measure) {
    return shorten_to_fit(text, width, measure, "...", NarrowRoom::BarePrefix);
}

// Each shortened candidate is measured through text_width, so with caching on the trial strings
// take up entries in the width cache too.
std::string fit_text(const Style& style, const std::string& text, int width) {
    return fit_text_with(text, width,
                         [&style](const std::string& s) { return text_width(style.font, s); });
}

int font_height(const Style& style) {
    return style.font ? style.font->ascent + style.font->descent : 0;
}
