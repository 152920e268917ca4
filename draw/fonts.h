// Named drawing styles (font + colours + shape metrics), the font and text-width caches, and
// the shortening rule with its marks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "common/rgb.h"

struct Style {
    unsigned long fill_pixel = 0;
    unsigned long active_pixel = 0;
    unsigned long border_pixel = 0;
    unsigned long text_pixel = 0;
    Rgb fill_rgb;
    Rgb active_rgb;
    Rgb border_rgb;
    Rgb text_rgb;
    bool rounded = false;
    int radius = 0;
    int line_width = 1;
    XFontStruct* font = nullptr; // not owned
    std::string name;
};

struct FontRegistry {
    std::vector<Style> styles;
    Display* display = nullptr; // where the fonts load and the colours are allocated
    int screen = 0;
    int default_index = 0;

    // Appends a style, or prints the font failure message and appends nothing.
    void add_style(const std::string& name, Rgb fill, Rgb active, Rgb border, Rgb text, int radius,
                   int line_width, const std::string& font_name);
};

// The style named `name`, or the default style, or the blank Style when the registry is empty.
Style find_style(FontRegistry& registry, const std::string& name);

// Loads a core font through the process-wide cache; null when it does not load.
XFontStruct* load_font_cached(Display* display, const std::string& name);

// Width of `text` in pixels; 8 per byte without a font.
int text_width(XFontStruct* font, const std::string& text);

// `text`, shortened with "..." to fit `width` pixels in the style's font.
std::string fit_text(const Style& style, const std::string& text, int width);

// What a shortened text shows when not even its mark fits.
enum class NarrowRoom {
    BarePrefix, // the longest prefix that fits without a mark (nothing for a width of 0 or less)
    MarkAlone,  // the mark by itself
};

// The one shortening rule of the toolkit: `text` when it fits `width` pixels by `measure`, else
// its longest prefix followed by `mark` that fits, else what `narrow` says.
std::string shorten_to_fit(const std::string& text, int width,
                           const std::function<int(const std::string&)>& measure,
                           const std::string& mark, NarrowRoom narrow);

// The pure rule behind fit_text ("..." with a bare prefix when too narrow): `measure` gives the
// width of a text in pixels.
std::string fit_text_with(const std::string& text, int width,
                          const std::function<int(const std::string&)>& measure);

// The line add_style prints on standard output when no font loads, newline included.
std::string font_failure_message(const std::string& requested);

// Key of the text-width cache: the font id in decimal, one NUL byte, then the text bytes.
std::string text_width_key(unsigned long font_id, const std::string& text);

// Entries past which the text-width cache is emptied wholesale before the next one is stored,
// so it holds at most one more. The summary line and the list's figures give new texts on
// every sample: the cache must reach its largest size within minutes, not after hours of
// steady growth, while still holding every text one repaint measures.
constexpr std::size_t kTextWidthCacheLimit = 512;

// Number of entries the text-width cache holds (at most kTextWidthCacheLimit + 1).
std::size_t text_width_cache_size();

// Ascent plus descent of the style's font, 0 without a font.
int font_height(const Style& style);
