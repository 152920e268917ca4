// The text's scale from the server's resources and the screen's size, --scale's values, and
// the font chosen for each scale.
#include "common/text_scale.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The key has to match whole from the start of its line, so neither "Xft.dpix" nor "myXft.dpi"
// counts, and the number has to fill the rest, so "192x" is refused. Tabs, spaces and a trailing
// carriage return are tolerated. Zero, a negative number, empty text and a null pointer all mean
// no value.
TEST(TextScale, XftDpiIsReadFromTheResourceText) {
    struct Case {
        const char* resources;
        std::optional<double> dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192.0},
        {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
        {"Xft.dpi:  120", 120.0},
        {"Xft.dpi:\t96.5\r\n", 96.5},
        {"Xft.dpi:\t\n", std::nullopt},
        {"Xft.dpi:\tabc\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpi:\t192x\n", std::nullopt},
        {"Xft.dpix:\t192\n", std::nullopt},
        {"myXft.dpi:\t192\n", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    // A null char pointer must not be streamed, so the message substitutes "(none)" for that case.
    for (const Case& c : cases)
        EXPECT_EQ(xft_dpi(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
}

// The scale is dpi / 96, so 144 gives 1.5. Without the resource, dpi comes from px * 25.4 / mm:
// 3840 px on 508 mm (20 inches) is 192, giving 2. About 72 dpi would give 0.75 and is raised to 1;
// 600 dpi would give 6.25 and is cut to kMaxScale. A width of 0 mm has to give 1, not a division
// by zero.
TEST(TextScale, TheScaleComesFromTheResourceElseThePhysicalSizeElseOne) {
    struct Case {
        const char* name;
        std::optional<double> dpi;
        int px, mm;
        double scale;
    };
    const Case cases[] = {
        {"Xft.dpi 192", 192.0, 1280, 338, 2.0},
        {"Xft.dpi wins over the size", 96.0, 3840, 508, 1.0},
        {"Xft.dpi 144", 144.0, 0, 0, 1.5},
        {"Xft.dpi 120", 120.0, 0, 0, 1.25},
        {"Xvfb's own 100 dpi draws as 96", std::nullopt, 1280, 325, 1.0},
        {"3840 px on 508 mm is 192 dpi", std::nullopt, 3840, 508, 2.0},
        {"a 72 dpi screen is not drawn smaller", std::nullopt, 1024, 361, 1.0},
        {"a 600 dpi claim stops at the largest", std::nullopt, 6000, 254, kMaxScale},
        {"no size known", std::nullopt, 1280, 0, 1.0},
        {"nothing known", std::nullopt, 0, 0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(screen_scale(c.dpi, c.px, c.mm), c.scale) << c.name;
}

TEST(TextScale, ScaleOptionTakesNumbersInRangeOnly) {
    struct Case {
        const char* text;
        bool ok;
        double scale;
    };
    const Case cases[] = {
        {"2", true, 2.0},   {"1.5", true, 1.5}, {"0.5", true, 0.5}, {"4", true, 4.0},
        {"0.49", false, 0}, {"4.01", false, 0}, {"0", false, 0},    {"-1", false, 0},
        {"", false, 0},     {"abc", false, 0},  {"2x", false, 0},   {"nan", false, 0},
        {"inf", false, 0},  {"1e9", false, 0},  {"2\n", false, 0},
    };
    for (const Case& c : cases) {
        // Lies outside the accepted range, so finding it intact after a refusal shows that
        // parse_scale writes its output only on success.
        double scale = -7;
        EXPECT_EQ(parse_scale(c.text, scale), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(scale, c.ok ? c.scale : -7) << c.text;
    }
}

TEST(TextScale, TheFontOfTheNearestSizeIsChosen) {
    struct Case {
        double scale;
        int pixels;
        const char* cell; // the width in the font's name, or the name's start
    };
    const Case cases[] = {
        {0.5, 13, "--13-*"}, {1.0, 13, "--13-*"}, {1.05, 14, "c-70-"}, {1.15, 15, "c-90-"},
        {1.25, 15, "c-90-"}, {1.5, 20, "c-100-"}, {1.35, 18, "c-90-"}, {1.75, 24, "c-120-"},
        {2.0, 24, "c-120-"}, {4.0, 24, "c-120-"},
    };
    for (const Case& c : cases) {
        const FontChoice f = choose_font(c.scale);
        EXPECT_EQ(f.pixel_size, c.pixels) << c.scale;
        EXPECT_NE(std::strstr(f.name, c.cell), nullptr) << c.scale << " " << f.name;
    }
}

// The last --scale wins, so 1.5 followed by 3 gives 3. A following word such as "--no-window" is
// not taken as the factor, while "--scale=" does carry a value, an empty one, and so gets the
// other message.
TEST(TextScale, TheScaleOptionIsFoundAmongTheWordsHandedOn) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::optional<double> scale;
        const char* error;
    };
    const Case cases[] = {
        {{}, true, std::nullopt, ""},
        {{"--no-window"}, true, std::nullopt, ""},
        {{"--scale", "2"}, true, 2.0, ""},
        {{"--scale=1.5"}, true, 1.5, ""},
        {{"--scale=1.5", "--scale", "3"}, true, 3.0, ""},
        {{"--scale"}, false, std::nullopt, "--scale needs a factor"},
        {{"--scale", "--no-window"}, false, std::nullopt, "--scale needs a factor"},
        {{"--scale", "abc"},
         false,
         std::nullopt,
         "invalid --scale 'abc' (want a number from 0.5 to 4)"},
        {{"--scale="}, false, std::nullopt, "invalid --scale '' (want a number from 0.5 to 4)"},
        {{"--scale", "9"},
         false,
         std::nullopt,
         "invalid --scale '9' (want a number from 0.5 to 4)"},
    };
    for (const Case& c : cases) {
        // Starts empty, so the refused cases also check that no scale is stored alongside the
        // error.
        std::optional<double> scale;
        std::string error;
        EXPECT_EQ(scale_from_args(c.args, scale, error), c.ok) << c.error;
        EXPECT_EQ(scale, c.scale) << c.error;
        EXPECT_EQ(error, c.error);
    }
}
