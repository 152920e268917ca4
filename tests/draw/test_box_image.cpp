// Box image maths without a display: distance field, gradient, shadow, border, cache, blending.
#include "draw/box_image.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace {

BoxKey shadowed_key() {
    BoxKey k;
    k.width = 40;
    k.height = 20;
    k.radius = 4;
    k.border_width = 1;
    k.shadow_offset = 6;
    k.shadow_blur = 16;
    k.shadow_strength = 0.45;
    k.top = {200, 100, 50};
    k.bottom = {100, 50, 25};
    k.border = {10, 240, 30};
    k.background = {40, 80, 120};
    return k;
}

uint32_t alpha_of(uint32_t v) {
    return v >> 24;
}

TEST(BoxDistance, SignsAndValues) {
    struct Case {
        double px, py, expected;
    } cases[] = {
        {10, 5, -5},                 // centre of a 20 x 10 box: 5 from the long sides
        {0, 5, 0},                   // on the left side
        {-3, 5, 3},                  // outside the left side
        {10, 12, 2},                 // below the bottom
        {0, 0, std::sqrt(32.0) - 4}, // the square corner lies outside the rounded one
        {4 - 4 / std::sqrt(2.0), 4 - 4 / std::sqrt(2.0), 0}, // on the corner arc
        {4, 4, -4},                                          // centre of the corner arc
    };
    for (const Case& c : cases)
        EXPECT_NEAR(rounded_box_distance(c.px, c.py, 20, 10, 4), c.expected, 1e-12)
            << c.px << "," << c.py;
    // Odd sizes keep the box centred: distances mirror exactly.
    EXPECT_EQ(rounded_box_distance(0.5, 3.5, 21, 7, 3), rounded_box_distance(20.5, 3.5, 21, 7, 3));
}

TEST(BoxImageMaths, CoverageOfAnAntiAliasedCorner) {
    BoxKey k = shadowed_key();
    k.shadow_strength = 0;
    k.border_width = 0;
    // Pixel (1, 1): centre (1.5, 1.5), 2.5 beyond the straight part in x and y.
    double c = 0.5 - (std::sqrt(12.5) - 4);
    uint32_t v = box_pixel(k, 1, 1);
    EXPECT_EQ(alpha_of(v), static_cast<uint32_t>(std::lround(255 * c)));
    // Without shadow a = c, so the colour is the row colour itself.
    Rgb row = box_row_color(k, 1);
    EXPECT_EQ(v & 0xFFFFFFu, static_cast<uint32_t>(row.r << 16 | row.g << 8 | row.b));
    EXPECT_EQ(box_pixel(k, 0, 0), 0u);              // corner pixel wholly outside
    EXPECT_EQ(alpha_of(box_pixel(k, 0, 10)), 255u); // straight edge pixel fully covered
    EXPECT_EQ(box_pixel(k, -1, 10), 0u);
}

TEST(BoxImageMaths, GradientRows) {
    BoxKey k;
    k.height = 11;
    k.top = {0, 0, 0};
    k.bottom = {100, 200, 50};
    struct Case {
        int y;
        Rgb expected;
    } cases[] = {{0, {0, 0, 0}},       {3, {30, 60, 15}}, {5, {50, 100, 25}},
                 {10, {100, 200, 50}}, {-7, {0, 0, 0}},   {25, {100, 200, 50}}};
    for (const Case& c : cases)
        EXPECT_EQ(box_row_color(k, c.y), c.expected) << "row " << c.y;
    // Halves round away from zero.
    k.height = 3;
    k.top = {0, 1, 2};
    k.bottom = {1, 2, 3};
    EXPECT_EQ(box_row_color(k, 1), (Rgb{1, 2, 3}));
    k.top = {0, 0, 0};
    k.bottom = {-1, -3, -5};
    EXPECT_EQ(box_row_color(k, 1), (Rgb{-1, -2, -3}));
    // A box of one row takes the top colour.
    k.height = 1;
    EXPECT_EQ(box_row_color(k, 0), (Rgb{0, 0, 0}));
}

TEST(BoxImageMaths, Smoothstep) {
    struct Case {
        double t, expected;
    } cases[] = {{-1, 0}, {0, 0}, {0.25, 0.15625}, {0.5, 0.5}, {0.75, 0.84375}, {1, 1}, {2, 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(shadow_smoothstep(c.t), c.expected) << c.t;
}

TEST(BoxImageMaths, KnownPixelsOfAShadowedBox) {
    // Values worked out by hand from the distance field for a 40 x 20 box, radius 4, border 1,
    // shadow 6 down, blur 16, strength 0.45.
    const BoxKey k = shadowed_key();
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        // Below the box: shadow only, ds = -3.5, t = 0.71875.
        {20, 22, 0x5D000000u},
        // Far beyond the shadow: transparent.
        {20, 40, 0u},
        // Top edge, mid: half mixed toward the border (k = 0.5), fully opaque.
        {20, 0, 0xFF69AA28u},
        // Corner pixel: coverage 0.9645 over a faint shadow, border mix 0.5355, un-premultiplied.
        {1, 1, 0xF660AE27u},
        // Interior.
        {20, 10, 0xFF934A25u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box_pixel(k, c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Keys of different shapes: the built image must equal the per-pixel distance computation
// everywhere, which also proves the interior shortcut and the runs the builder takes.
TEST(BoxImageMaths, BuiltImageEqualsPerPixelComputation) {
    std::vector<BoxKey> keys;
    BoxKey base = shadowed_key();
    keys.push_back(base);
    for (int w : {3, 4, 7, 41}) {
        for (int r : {0, 1, 2}) {
            BoxKey k = base;
            k.width = w;
            k.height = 5;
            k.radius = std::min(r, 2);
            keys.push_back(k);
        }
    }
    BoxKey k = base;
    k.shadow_strength = 0;
    keys.push_back(k); // no shadow
    k = base;
    k.border_width = 0;
    keys.push_back(k); // no border
    k = base;
    k.border_width = 5;
    keys.push_back(k); // border wider than the radius
    k = base;
    k.shadow_offset = -6;
    keys.push_back(k); // shadow above
    k = base;
    k.shadow_blur = 0;
    keys.push_back(k); // hard shadow
    k = base;
    k.width = 120;
    k.height = 60;
    k.radius = 30;
    keys.push_back(k); // radius of half the short side
    k = base;
    k.width = 920;
    k.height = 220;
    k.radius = 18;
    keys.push_back(k);

    for (const BoxKey& key : keys) {
        BoxImage image = build_box_image(key);
        ASSERT_EQ(image.pad, box_pad(key));
        ASSERT_EQ(image.image_width, key.width + 2 * image.pad);
        ASSERT_EQ(image.image_height, key.height + 2 * image.pad);
        ASSERT_EQ(image.pixels.size(), std::size_t(image.image_width) * image.image_height);
        EXPECT_EQ(image.hash, box_key_hash(key));
        int mismatches = 0, interior = 0;
        for (int j = 0; j < image.image_height; ++j) {
            for (int i = 0; i < image.image_width; ++i) {
                int x = i - image.pad, y = j - image.pad;
                uint32_t full = box_pixel(key, x, y);
                if (box_interior(key, x, y)) {
                    ++interior;
                    Rgb row = box_row_color(key, y);
                    uint32_t flat = 0xFF000000u | uint32_t(row.r << 16 | row.g << 8 | row.b);
                    if (full != flat) ++mismatches;
                }
                if (image.pixels[std::size_t(j) * image.image_width + i] != full) ++mismatches;
            }
        }
        // The transparent ends recorded per row are exactly the leading and trailing runs.
        ASSERT_EQ(image.clear_run.size(), std::size_t(image.image_height));
        for (int j = 0; j < image.image_height; ++j) {
            const uint32_t* row = &image.pixels[std::size_t(j) * image.image_width];
            int clear = image.clear_run[j], W = image.image_width;
            for (int i = 0; i < W; ++i)
                if ((i < clear || i >= W - clear) && (row[i] >> 24) != 0) ++mismatches;
            if (clear < W && (row[clear] >> 24) == 0) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << "box " << key.width << "x" << key.height << " r " << key.radius
                                 << " bw " << key.border_width;
        if (key.width >= 40) {
            EXPECT_GT(interior, 0);
        }
    }
}

TEST(BoxImageMaths, PadRule) {
    BoxKey k = shadowed_key();
    EXPECT_EQ(box_pad(k), 24);
    k.shadow_offset = -6;
    EXPECT_EQ(box_pad(k), 24);
    k.shadow_strength = 0;
    EXPECT_EQ(box_pad(k), 2);
    BoxImage image = build_box_image(k);
    EXPECT_EQ(image.image_width, 44);
    // Without strength no pixel outside the box is shaded.
    int outside = 0;
    for (int j = 0; j < image.image_height; ++j)
        for (int i = 0; i < image.image_width; ++i)
            if ((i < 2 || i >= 42 || j < 2 || j >= 22) &&
                image.pixels[std::size_t(j) * image.image_width + i] != 0)
                ++outside;
    EXPECT_EQ(outside, 0);
}

TEST(BoxKeyHashing, KnownValueAndZeroStrength) {
    BoxKey k = shadowed_key();
    k.shadow_strength = 0;
    // FNV-1a mix of 40, 20, 4, 1, 6, 16, 0 and the four packed colours.
    EXPECT_EQ(box_key_hash(k), 0x9c6eec1450389de7ull);
    BoxKey negative_zero = k;
    negative_zero.shadow_strength = -0.0;
    EXPECT_EQ(box_key_hash(negative_zero), box_key_hash(k));
    EXPECT_TRUE(negative_zero == k);
    // Every field takes part.
    std::set<uint64_t> seen{box_key_hash(k)};
    BoxKey v = k;
    v.width = 41;
    seen.insert(box_key_hash(v));
    v = k;
    v.shadow_offset = -6;
    seen.insert(box_key_hash(v));
    v = k;
    v.shadow_strength = 0.45;
    seen.insert(box_key_hash(v));
    v = k;
    v.background.b = 121;
    seen.insert(box_key_hash(v));
    EXPECT_EQ(seen.size(), 5u);
}

TEST(BoxImageCache, EmptiedOnThe1026thDistinctBox) {
    BoxKey k;
    k.height = 3;
    k.border_width = 1;
    int width = 3;
    while (box_cache_size() < 1025) {
        k.width = width++;
        cached_box_image(k);
    }
    ASSERT_EQ(box_cache_size(), 1025u);
    // A hit leaves the cache alone and serves the same image.
    BoxKey first = k;
    first.width = 3;
    const BoxImage& hit = cached_box_image(k);
    EXPECT_EQ(box_cache_size(), 1025u);
    EXPECT_EQ(hit.pixels, build_box_image(k).pixels);
    cached_box_image(first);
    EXPECT_EQ(box_cache_size(), 1025u);
    // The next distinct box empties the cache before it is stored.
    k.width = width++;
    const BoxImage& fresh = cached_box_image(k);
    EXPECT_EQ(box_cache_size(), 1u);
    EXPECT_TRUE(fresh.key == k);
}

TEST(BoxBlend, IntegerFormula) {
    struct Case {
        uint32_t source, dest, expected;
    } cases[] = {
        {0xFF102030u, 0x00ABCDEFu, 0x102030u}, // opaque: the source
        {0x00102030u, 0xFFABCDEFu, 0xABCDEFu}, // transparent: the destination, top byte dropped
        {0x80FF0000u, 0x00000000u, 0x800000u}, // 255*128/255
        {0x010000FFu, 0x00FFFFFFu, 0xFEFEFFu}, // (0*1 + 255*254)/255 = 254
        {0x64C8C8C8u, 0x00646464u, 0x8B8B8Bu}, // (200*100 + 100*155)/255 = 139.2, truncated
        {0xFE000000u, 0x000000FFu, 0x000001u}, // (0*254 + 255*1)/255 = 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend_pixel(c.source, c.dest), c.expected) << std::hex << c.source;
}

} // namespace
