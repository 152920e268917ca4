// Builds, caches and blends the ARGB images of shaded rounded boxes; no X involved.
#include "draw/box_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "common/fnv.h"
#include "common/round_half.h"
#include "common/rounded_style.h"

namespace {

constexpr std::size_t kCacheLimit = 1024;

int round_channel(double v) {
    return round_half_away(v);
}

uint32_t clamp_byte(int v) {
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

uint32_t pack_pixel(uint32_t a, int r, int g, int b) {
    return (a << 24) | (clamp_byte(r) << 16) | (clamp_byte(g) << 8) | clamp_byte(b);
}

// The per-axis term of the rounded-box distance: how far p lies beyond the straight part of
// the side of length `size`.
double axis_excess(double p, double size, double r) {
    return std::abs(p - size / 2.0) - (size / 2.0 - r);
}

double distance_from_excess(double qx, double qy, double r) {
    double ox = std::max(qx, 0.0);
    double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// What the distance field says about one pixel, independent of its row colour.
struct Coverage {
    double shadow = 0.0; // shadow alpha
    double c = 0.0;      // coverage of the box, capped at 1
    double a = 0.0;      // combined alpha
    double k = 0.0;      // mix toward the border colour
    bool mix = false;
    uint32_t outside = 0; // the value when c <= 0
    uint32_t alpha = 0;   // round(255 * a)
};

Coverage coverage(const BoxKey& key, double d, double ds) {
    Coverage cov;
    if (key.shadow_strength > 0) {
        double b = key.shadow_blur > 0 ? static_cast<double>(key.shadow_blur) : 1.0;
        cov.shadow = key.shadow_strength * shadow_smoothstep(0.5 - ds / b);
    }
    cov.c = std::min(0.5 - d, 1.0);
    if (cov.c <= 0) {
        cov.outside = cov.shadow <= 0 ? 0u : clamp_byte(round_half_away(255.0 * cov.shadow)) << 24;
        return cov;
    }
    cov.a = cov.shadow * (1.0 - cov.c) + cov.c;
    cov.alpha = clamp_byte(round_half_away(255.0 * cov.a));
    int bw = key.border_width;
    if (bw > 0 && d > -bw) {
        cov.mix = true;
        cov.k = std::clamp((d + bw) / bw, 0.0, 1.0);
    }
    return cov;
}

Rgb bordered(const BoxKey& key, const Coverage& cov, Rgb colour) {
    if (!cov.mix) return colour;
    return Rgb{round_channel(colour.r + (key.border.r - colour.r) * cov.k),
               round_channel(colour.g + (key.border.g - colour.g) * cov.k),
               round_channel(colour.b + (key.border.b - colour.b) * cov.k)};
}

// The ARGB value: the (bordered) row colour over a black shadow, un-premultiplied.
uint32_t paint(const BoxKey& key, const Coverage& cov, Rgb row) {
    if (cov.c <= 0) return cov.outside;
    Rgb colour = bordered(key, cov, row);
    double f = cov.c / cov.a;
    return pack_pixel(cov.alpha, round_channel(colour.r * f), round_channel(colour.g * f),
                      round_channel(colour.b * f));
}

uint32_t opaque(Rgb c) {
    return pack_pixel(0, c.r, c.g, c.b);
}

struct PixelDistances {
    double d;
    double ds;
};

PixelDistances distances(const BoxKey& key, int x, int y) {
    double w = key.width, h = key.height, r = key.radius;
    double d = rounded_box_distance(x + 0.5, y + 0.5, w, h, r);
    double ds = key.shadow_strength > 0
                    ? rounded_box_distance(x + 0.5, y - key.shadow_offset + 0.5, w, h, r)
                    : 0.0;
    return {d, ds};
}

} // namespace

BoxKey box_key_for(int w, int h, int radius, double strength, Rgb top, Rgb bottom, Rgb border,
                   Rgb background, const RoundedStyle& style) {
    BoxKey key;
    key.width = w;
    key.height = h;
    key.radius = std::min(radius, std::min(w, h) / 2);
    key.border_width = style.border_width;
    key.shadow_offset = style.shadow_offset;
    key.shadow_blur = style.shadow_blur;
    key.shadow_strength = strength * style.shadow_strength;
    key.top = top;
    key.bottom = bottom;
    key.border = border;
    key.background = background;
    return key;
}

uint64_t box_key_hash(const BoxKey& key) {
    auto widen = [](int v) { return static_cast<uint64_t>(static_cast<int64_t>(v)); };
    uint64_t strength = key.shadow_strength == 0.0 ? 0 : std::hash<double>{}(key.shadow_strength);
    const uint64_t values[] = {widen(key.width),
                               widen(key.height),
                               widen(key.radius),
                               widen(key.border_width),
                               widen(key.shadow_offset),
                               widen(key.shadow_blur),
                               strength,
                               pack_rgb(key.top),
                               pack_rgb(key.bottom),
                               pack_rgb(key.border),
                               pack_rgb(key.background)};
    uint64_t h = kFnvOffsetBasis;
    for (uint64_t v : values)
        h = fnv_mix(h, v);
    return h;
}

int box_pad(const BoxKey& key) {
    if (key.shadow_strength > 0)
        return std::abs(key.shadow_offset) + std::max(key.shadow_blur, 0) + 2;
    return 2;
}

double rounded_box_distance(double px, double py, double w, double h, double r) {
    return distance_from_excess(axis_excess(px, w, r), axis_excess(py, h, r), r);
}

double shadow_smoothstep(double t) {
    if (t >= 1) return 1;
    if (t > 0) return t * t * (3 - 2 * t);
    return 0;
}

Rgb box_row_color(const BoxKey& key, int y) {
    double t = 0;
    if (key.height >= 2) t = std::clamp(static_cast<double>(y) / (key.height - 1), 0.0, 1.0);
    return Rgb{round_channel(key.top.r + (key.bottom.r - key.top.r) * t),
               round_channel(key.top.g + (key.bottom.g - key.top.g) * t),
               round_channel(key.top.b + (key.bottom.b - key.top.b) * t)};
}

bool box_interior(const BoxKey& key, int x, int y) {
    int r = key.radius, bw = key.border_width, w = key.width, h = key.height;
    return r < x && x < w - r - 1 && bw < y && y < h - bw - 1 && bw < x && x < w - bw - 1;
}

BoxSpan box_interior_span(const BoxKey& key, int y) {
    int bw = key.border_width, h = key.height;
    if (!(bw < y && y < h - bw - 1)) return {};
    int m = std::max(key.radius, bw);
    return {m + 1, key.width - m - 1};
}

void fill_pixels(uint32_t* out, int n, uint32_t value) {
    const uint64_t pair = (static_cast<uint64_t>(value) << 32) | value;
    int i = 0;
    for (; i + 2 <= n; i += 2)
        std::memcpy(out + i, &pair, 8);
    if (i < n) out[i] = value;
}

uint32_t box_pixel(const BoxKey& key, int x, int y) {
    PixelDistances pd = distances(key, x, y);
    return paint(key, coverage(key, pd.d, pd.ds), box_row_color(key, y));
}

// The image is mirror-symmetric left to right, so only the left half (with the centre column)
// is computed. Within a half row two runs need no distance per pixel: the flat interior, and
// the centre run where the horizontal excess is below both vertical ones, so that the distance
// no longer depends on x. In rows along the straight left side the distance depends on x only;
// those columns keep their coverage in a table and only the row colour changes.
BoxImage build_box_image(const BoxKey& key) {
    BoxImage image;
    image.key = key;
    image.pad = box_pad(key);
    image.image_width = key.width + 2 * image.pad;
    image.image_height = key.height + 2 * image.pad;
    image.hash = box_key_hash(key);
    const int W = image.image_width, H = image.image_height, pad = image.pad;
    if (W <= 0 || H <= 0) return image;
    image.pixels.resize(static_cast<std::size_t>(W) * H);
    image.clear_run.resize(H);

    const bool shadow = key.shadow_strength > 0;
    const double w = key.width, h = key.height, r = key.radius;
    const int half = (W + 1) / 2;

    // Per column of the left half: the excess qx, its limit min(qx, 0), and the coverage the
    // column has in every row whose vertical excesses stay at or below that limit.
    std::vector<double> column_qx(half), column_limit(half);
    std::vector<Coverage> column_cov(half);
    for (int i = 0; i < half; ++i) {
        double qx = axis_excess(i - pad + 0.5, w, r);
        column_qx[i] = qx;
        column_limit[i] = std::min(qx, 0.0);
        double d = distance_from_excess(qx, column_limit[i], r);
        column_cov[i] = coverage(key, d, d);
    }

    for (int j = 0; j < H; ++j) {
        const int y = j - pad;
        const Rgb row = box_row_color(key, y);
        const double qy = axis_excess(y + 0.5, h, r);
        const double qys = shadow ? axis_excess(y - key.shadow_offset + 0.5, h, r) : qy;
        const double row_excess = std::max(qy, qys);
        const double run_limit = std::min(std::min(qy, 0.0), std::min(qys, 0.0));
        uint32_t* out = &image.pixels[static_cast<std::size_t>(j) * W];
        // Columns [0, done) are computed one by one; a run found at `done` covers the middle
        // of the row up to its mirror column.
        int done = 0;
        for (; done < half; ++done) {
            const int i = done, x = i - pad;
            if (box_interior(key, x, y)) {
                fill_pixels(out + i, W - 2 * i, opaque(row) | 0xFF000000u);
                break;
            }
            if (row_excess <= column_limit[i]) {
                out[i] = paint(key, column_cov[i], row);
                continue;
            }
            const double d = distance_from_excess(column_qx[i], qy, r);
            const double ds = shadow ? distance_from_excess(column_qx[i], qys, r) : 0.0;
            out[i] = paint(key, coverage(key, d, ds), row);
            if (column_qx[i] <= run_limit) {
                fill_pixels(out + i, W - 2 * i, out[i]);
                break;
            }
        }
        for (int i = 0; i < std::min(done, W / 2); ++i)
            out[W - 1 - i] = out[i];
        int clear = 0;
        while (clear < half && (out[clear] >> 24) == 0)
            ++clear;
        image.clear_run[j] = clear == half ? W : clear; // a clear left half: a clear row
    }
    for (int j = 0; j < H; ++j) {
        if (image.clear_run[j] >= W) continue;
        if (image.visible.y1 == 0) image.visible = ImageRect{W, j, 0, j};
        image.visible.y1 = j + 1;
        image.visible.x0 = std::min(image.visible.x0, image.clear_run[j]);
        image.visible.x1 = std::max(image.visible.x1, W - image.clear_run[j]);
    }
    return image;
}

namespace {

using BoxCache = std::unordered_map<BoxKey, BoxImage, BoxKeyHash>;

BoxCache& box_cache() {
    static BoxCache cache = [] {
        BoxCache c;
        c.max_load_factor(1.0f);
        return c;
    }();
    return cache;
}

} // namespace

const BoxImage& cached_box_image(const BoxKey& key) {
    BoxCache& cache = box_cache();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    BoxImage image = build_box_image(key);
    if (cache.size() > kCacheLimit) cache.clear();
    return cache.emplace(key, std::move(image)).first->second;
}

std::size_t box_cache_size() {
    return box_cache().size();
}
