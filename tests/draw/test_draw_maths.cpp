// The drawing core's pure rules, without a display: colour keys, the cache switch, the
// ellipsis rule, the style lookup, radii, paddings, derived colours, text placement, hit test.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/cache_switch.h"
#include "draw/color_cache.h"
#include "draw/fonts.h"
#include "draw/primitives.h"

namespace {

// Keeps the toolkit-wide look as it was before each test.
class RoundedLook : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = rounded_style;
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
    }
    void TearDown() override { rounded_style = saved_; }
    void styled() { rounded_style.enabled = true; }
    void flat() { rounded_style.enabled = false; }

  private:
    RoundedStyle saved_;
};

} // namespace

TEST(ColorKey, PackedColourKeepsLowEightBits) {
    struct Case {
        int r, g, b;
        uint32_t packed;
    };
    const std::vector<Case> cases = {{0, 0, 0, 0x000000},      {255, 255, 255, 0xFFFFFF},
                                     {18, 52, 86, 0x123456},   {256, 0, 0, 0x000000},
                                     {266, -1, 511, 0x0AFFFF}, {-256, 0x1FF, 0, 0x00FF00},
                                     {0, 0, 0x7FFFFFFF, 0xFF}};
    for (const Case& c : cases)
        EXPECT_EQ(pack_rgb({c.r, c.g, c.b}), c.packed) << c.r << "," << c.g << "," << c.b;
}

TEST(ColorKey, XColorComponentIsShiftedAndCutToSixteenBits) {
    EXPECT_EQ(xcolor_component(0), 0x0000);
    EXPECT_EQ(xcolor_component(255), 0xFF00); // not 0xFFFF
    EXPECT_EQ(xcolor_component(1), 0x0100);
    EXPECT_EQ(xcolor_component(266), 0x0A00);
    EXPECT_EQ(xcolor_component(-1), 0xFF00);
}

TEST(CacheSwitch, OnlyOneAndLowerCaseOnDisable) {
    EXPECT_FALSE(no_cache_value_disables(nullptr));
    for (const char* v : {"", "0", "ON", "On", "true", "yes", "off", "1 ", " 1", "11", "onn"})
        EXPECT_FALSE(no_cache_value_disables(v)) << '"' << v << '"';
    EXPECT_TRUE(no_cache_value_disables("1"));
    EXPECT_TRUE(no_cache_value_disables("on"));
}

TEST(FitText, Rules) {
    // Every byte 7 pixels wide, so "..." is 21.
    auto measure = [](const std::string& s) { return 7 * static_cast<int>(s.size()); };
    struct Case {
        std::string text;
        int width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abcdef", 0, ""},        // no room at all
        {"abcdef", -5, ""},       // negative room
        {"", 5, ""},              // empty text fits anywhere
        {"abc", 21, "abc"},       // fits exactly
        {"abcdef", 42, "abcdef"}, // fits exactly
        {"abcdef", 41, "ab..."},  // "abc..." is 42
        {"abcdef", 35, "ab..."},  // exactly rest + "..."
        {"abcdef", 34, "a..."},
        {"abcdef", 28, "a..."},
        {"abcdef", 27, "..."}, // not even the first byte plus "..." fits
        {"abcdef", 21, "..."},
        {"abcdef", 20, "ab"}, // narrower than "...": a bare prefix, no partial ellipsis
        {"abcdef", 7, "a"},
        {"abcdef", 6, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_text_with(c.text, c.width, measure), c.expected)
            << c.text << " in " << c.width;
}

TEST(FitText, WithoutFontUsesEightPixelsPerByte) {
    Style style; // no font
    EXPECT_EQ(text_width(nullptr, "abcd"), 32);
    EXPECT_EQ(text_width(nullptr, ""), 0);
    EXPECT_EQ(fit_text(style, "abcdefgh", 64), "abcdefgh");
    EXPECT_EQ(fit_text(style, "abcdefgh", 63), "abcd...");
    EXPECT_EQ(fit_text(style, "abcdefgh", 23), "ab");
}

TEST(FontFailureMessage, Formats) {
    EXPECT_EQ(font_failure_message("-misc-fixed-medium-r-normal--13-*"),
              "Failed to load any font (tried: -misc-fixed-medium-r-normal--13-*, fixed, "
              "helvetica)\n");
    EXPECT_EQ(font_failure_message(""), "Failed to load any font (tried: fixed, helvetica)\n");
}

TEST(TextWidthKey, IdNulText) {
    const std::string key = text_width_key(4194305, "ab");
    EXPECT_EQ(key, std::string("4194305\0ab", 10));
    // A font id that ends in a digit must not run into a text that starts with one.
    EXPECT_NE(text_width_key(12, "3x"), text_width_key(123, "x"));
}

namespace {

Style named(const std::string& name, int radius) {
    Style s;
    s.name = name;
    s.radius = radius;
    s.rounded = true;
    return s;
}

} // namespace

TEST(FindStyle, EmptyRegistryGivesBlankStyle) {
    FontRegistry registry;
    for (const std::string& name : {std::string(), std::string("default"), std::string("x")}) {
        Style s = find_style(registry, name);
        EXPECT_EQ(s.fill_pixel, 0u);
        EXPECT_EQ(s.active_pixel, 0u);
        EXPECT_EQ(s.border_pixel, 0u);
        EXPECT_EQ(s.text_pixel, 0u);
        EXPECT_EQ(s.fill_rgb, (Rgb{0, 0, 0}));
        EXPECT_EQ(s.active_rgb, (Rgb{0, 0, 0}));
        EXPECT_EQ(s.border_rgb, (Rgb{0, 0, 0}));
        EXPECT_EQ(s.text_rgb, (Rgb{0, 0, 0}));
        EXPECT_FALSE(s.rounded);
        EXPECT_EQ(s.radius, 0);
        EXPECT_EQ(s.line_width, 1);
        EXPECT_EQ(s.font, nullptr);
        EXPECT_EQ(s.name, "");
    }
}

TEST(FindStyle, NamesDefaultsAndRepairedIndex) {
    FontRegistry registry;
    registry.styles = {named("dark", 1), named("default", 2), named("dark", 3)};
    registry.default_index = 1;
    EXPECT_EQ(find_style(registry, "dark").radius, 1);    // first of equal names
    EXPECT_EQ(find_style(registry, "default").radius, 2); // exact name
    EXPECT_EQ(find_style(registry, "").radius, 2);        // empty: the default
    EXPECT_EQ(find_style(registry, "Dark").radius, 2);    // byte for byte, else the default
    EXPECT_EQ(find_style(registry, "dark ").radius, 2);
    EXPECT_EQ(registry.default_index, 1);

    for (int bad : {-1, 3, 99}) {
        registry.default_index = bad;
        EXPECT_EQ(find_style(registry, "nothing").radius, 1) << bad;
        EXPECT_EQ(registry.default_index, 0) << bad; // repaired in the registry
    }
    registry.default_index = 2;
    EXPECT_EQ(find_style(registry, "").radius, 3);
}

TEST_F(RoundedLook, StyleRadius) {
    struct Case {
        int w, h, f, r;
    };
    const std::vector<Case> cases = {
        {300, 100, 0, 18},  // large factor: round(16 x 1.1)
        {299, 89, 0, 8},    // small factor: 16 x 0.5
        {299, 90, 0, 18},   // height alone makes it large
        {300, 20, 0, 10},   // large, capped at half the short side
        {10, 10, 0, 5},     // small, capped
        {11, 11, 0, 5},     // half of 11 truncates
        {100, 30, 13, 8},   // the program's 13-pixel font does not beat 16
        {100, 60, 25, 13},  // round(25 x 0.5) = 12.5 -> 13, half away from zero
        {100, 100, 50, 44}, // font height capped at 40, x 1.1
        {0, 50, 0, 0},      // empty box
        {-10, 50, 0, 0},    // inverted box: raised to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(style_radius(c.w, c.h, c.f), c.r) << c.w << "x" << c.h << " f" << c.f;
}

TEST_F(RoundedLook, ButtonFaceRadiusDoesNotGrowWithTheBox) {
    EXPECT_EQ(button_face_radius(400, 200, 13), 8);
    EXPECT_EQ(button_face_radius(80, 28, 13), 8);
    EXPECT_EQ(button_face_radius(12, 10, 13), 5);
    EXPECT_EQ(button_face_radius(100, 60, 25), 13);
    EXPECT_EQ(button_face_radius(-4, 10, 13), 0);
}

TEST_F(RoundedLook, TextPadding) {
    Style style;                        // no font: height 0
    EXPECT_EQ(text_padding(style), 14); // round(16 x 0.9) = 14.4
    rounded_style.radius = 45;
    EXPECT_EQ(text_padding(style), 36); // capped at 40
    rounded_style.radius = -3;
    EXPECT_EQ(text_padding(style), 0);
    rounded_style.radius = 5;
    EXPECT_EQ(text_padding(style), 5); // round(4.5) = 5, half away from zero
    XFontStruct font{};
    font.ascent = 18;
    font.descent = 4;
    style.font = &font;
    EXPECT_EQ(font_height(style), 22);
    EXPECT_EQ(text_padding(style), 20); // round(22 x 0.9) = 19.8
}

TEST_F(RoundedLook, DerivedColours) {
    struct Case {
        Rgb base, lighter, darker, edge;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {18, 18, 18}, {0, 0, 0}, {0, 0, 0}},                      // 255 x 0.07 = 17.85
        {{255, 255, 255}, {255, 255, 255}, {242, 242, 242}, {199, 199, 199}}, // 242.25, 198.9
        {{100, 150, 200}, {111, 157, 204}, {95, 143, 190}, {78, 117, 156}},
        {{10, 30, 50}, {27, 46, 64}, {10, 29, 48}, {8, 23, 39}}, // 9.5 -> 10, 28.5 -> 29
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lighter_color(c.base), c.lighter) << c.base.r;
        EXPECT_EQ(darker_color(c.base), c.darker) << c.base.r;
        EXPECT_EQ(edge_color(c.base), c.edge) << c.base.r;
    }
}

TEST(TextPlacement, HorizontalPosition) {
    struct Case {
        int x0, x1, p, tw, x;
    };
    const std::vector<Case> cases = {
        {0, 100, 2, 14, 43},  // centred
        {10, 110, 2, 15, 52}, // odd room: half rounds down
        {0, 100, 14, 90, 14}, // half (5) below the padding: raised to x0 + p
        {0, 100, 14, 80, 14}, // half 10 < 14 -> 14; right edge 100-14-80 = 6 < 14: left wins
        {0, 100, 2, 120, 2},  // wider than the box: starts at x0 + p
        {0, 60, 2, 56, 2},    // exactly the room left by the paddings
        {0, 60, 2, 57, 2},    // one pixel too wide: never left of x0 + p
        {20, 20, 2, 0, 22},   // empty box: the left padding still applies
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_x_in_box(c.x0, c.x1, c.p, c.tw), c.x)
            << c.x0 << ".." << c.x1 << " p" << c.p << " tw" << c.tw;
}

TEST(TextPlacement, BaselineRoundsTowardMinusInfinity) {
    EXPECT_EQ(text_baseline_in_box(0, 28, 11, 2), 18);  // (28 + 9) / 2 = 18.5
    EXPECT_EQ(text_baseline_in_box(10, 30, 11, 2), 24); // (20 + 9) / 2 = 14.5
    EXPECT_EQ(text_baseline_in_box(10, 0, 2, 1), 5);    // (-10 + 1) / 2 = -4.5 -> -5
    EXPECT_EQ(text_baseline_in_box(0, -3, 0, 0), -2);   // -1.5 -> -2
    EXPECT_EQ(text_baseline_in_box(0, -4, 0, 0), -2);
}

TEST_F(RoundedLook, HitRoundedRect) {
    struct Case {
        int px, py;
        bool inside;
    };
    styled();
    const std::vector<Case> rounded = {
        {0, 0, false},  {8, 0, true},    {0, 8, true},    {40, 30, false}, {20, 30, true},
        {40, 0, false}, {0, 30, false},  {32, 0, true},   {40, 22, true},  {2, 2, false},
        {3, 3, true},   {-1, 10, false}, {41, 10, false}, {20, 31, false}, {20, -1, false},
    };
    for (const Case& c : rounded)
        EXPECT_EQ(hit_rounded_rect(c.px, c.py, 0, 0, 40, 30, 8), c.inside) << c.px << "," << c.py;
    // Radius 0 or flat drawing: a plain inclusive rectangle.
    EXPECT_TRUE(hit_rounded_rect(0, 0, 0, 0, 40, 30, 0));
    EXPECT_TRUE(hit_rounded_rect(40, 30, 0, 0, 40, 30, -3));
    // A radius larger than half the short side is capped: (0, 15) is on the left edge's middle.
    EXPECT_TRUE(hit_rounded_rect(0, 15, 0, 0, 40, 30, 100));
    EXPECT_FALSE(hit_rounded_rect(1, 1, 0, 0, 40, 30, 100));

    setenv("FENNEL_ROUNDED", "off", 1);
    reread_rounded_env();
    EXPECT_TRUE(hit_rounded_rect(0, 0, 0, 0, 40, 30, 8));
    EXPECT_TRUE(hit_rounded_rect(40, 30, 0, 0, 40, 30, 8));
    EXPECT_FALSE(hit_rounded_rect(41, 30, 0, 0, 40, 30, 8));
    unsetenv("FENNEL_ROUNDED");
    reread_rounded_env();
    flat();
    EXPECT_TRUE(hit_rounded_rect(0, 0, 0, 0, 40, 30, 8));
}

TEST_F(RoundedLook, ThemeSwitchesTheRadiusOnlyThroughRoundedStyle) {
    // The radius rules read the toolkit-wide look, not the theme.
    apply_rounded_style(find_theme("github-dark"));
    ASSERT_TRUE(rounded_style.enabled);
    EXPECT_EQ(style_radius(300, 100, 0), 18);
    EXPECT_EQ(style_radius(120, 28, 13), 8);
}
