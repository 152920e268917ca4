// Pure image maths of the shaded rounded box: cache key, ARGB image, blending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/rgb.h"

struct RoundedStyle;

// Everything that shapes one box image; also the key of the image cache.
struct BoxKey {
    int width = 0;
    int height = 0;
    int radius = 0; // after clamping to half the short side
    int border_width = 0;
    int shadow_offset = 0;
    int shadow_blur = 0;
    double shadow_strength = 0.0; // caller's strength times the style's; compared exactly
    Rgb top;                      // gradient colour of the box's first row
    Rgb bottom;                   // gradient colour of the box's last row
    Rgb border;
    Rgb background; // what the box is composed over where no earlier box lies
    friend bool operator==(const BoxKey&, const BoxKey&) = default;
};

// The key of a box of w x h pixels drawn with `style`: the radius clamped to half the short side,
// the style's border and shadow metrics, and the caller's strength times the style's.
BoxKey box_key_for(int w, int h, int radius, double strength, Rgb top, Rgb bottom, Rgb border,
                   Rgb background, const RoundedStyle& style);

// FNV-1a style mix of the eleven key values (whole 64-bit words, not bytes).
uint64_t box_key_hash(const BoxKey& key);

struct BoxKeyHash {
    std::size_t operator()(const BoxKey& key) const { return box_key_hash(key); }
};

// Image pixels [x0, x1) x [y0, y1).
struct ImageRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

// A built box: straight-alpha ARGB pixels (alpha in bits 24..31), row-major, with a margin of
// `pad` pixels on every side of the box.
struct BoxImage {
    BoxKey key;
    std::vector<uint32_t> pixels;
    int image_width = 0;
    int image_height = 0;
    int pad = 0;
    uint64_t hash = 0;
    // Per row: how many pixels at each end are fully transparent (rows are mirror-symmetric),
    // so that drawing need not look at them.
    std::vector<int> clear_run;
    // The smallest rectangle holding every pixel that is not fully transparent; drawing leaves
    // the window alone outside it. Empty when the whole image is transparent.
    ImageRect visible;
};

// Margin around the box: room for the shadow when there is one, else 2 pixels.
int box_pad(const BoxKey& key);

// Signed distance from (px, py) to a w x h box with corner radius r whose top-left corner is
// at the origin; negative inside.
double rounded_box_distance(double px, double py, double w, double h, double r);

// 1 for t >= 1, t*t*(3-2t) between 0 and 1, 0 otherwise.
double shadow_smoothstep(double t);

// Gradient colour of box row y (0 = first row of the box; rows outside take the end colours).
Rgb box_row_color(const BoxKey& key, int y);

// True when the pixel at box coordinates (x, y) lies in the flat interior, where the value is
// the row colour at full opacity without any distance computation.
bool box_interior(const BoxKey& key, int x, int y);

// The columns [begin, end) of box row y that lie in the flat interior; empty when begin >= end.
struct BoxSpan {
    int begin = 0;
    int end = 0;
};
BoxSpan box_interior_span(const BoxKey& key, int y);

// Sets n pixels to `value`, two at a time.
void fill_pixels(uint32_t* out, int n, uint32_t value);

// The ARGB value of the pixel at box coordinates (x, y) computed from the distance field,
// without the interior shortcut.
uint32_t box_pixel(const BoxKey& key, int x, int y);

// Builds the ARGB image of `key` (pad, sizes, pixels, hash).
BoxImage build_box_image(const BoxKey& key);

// Blends ARGB `source` over the 0x??RRGGBB `dest` pixel in integer arithmetic; returns
// 0x00RRGGBB: each channel is (source * A + dest * (255 - A)) / 255, truncated. Red and blue
// are worked out together in two 16-bit lanes, and (x + 1 + (x >> 8)) >> 8 equals x / 255 for
// every x up to 65535. Alpha 255 and 0 give the source and the dest exactly, so no pixel needs
// a branch.
inline uint32_t blend_pixel(uint32_t source, uint32_t dest) {
    const uint32_t a = source >> 24, na = 255 - a;
    uint32_t rb = (source & 0xFF00FFu) * a + (dest & 0xFF00FFu) * na;
    uint32_t g = ((source >> 8) & 0xFFu) * a + ((dest >> 8) & 0xFFu) * na;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = (g + 1 + (g >> 8)) >> 8;
    return rb | (g << 8);
}

// The process-wide image cache. Returns the image for `key`, building and inserting it on a
// miss; a cache already holding more than 1024 images is emptied before the insert. The
// reference stays valid until the next call.
const BoxImage& cached_box_image(const BoxKey& key);

// Number of images the cache holds (for tests and benchmarks).
std::size_t box_cache_size();
