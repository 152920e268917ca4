// The window's minimum size and its icon property, without a display.
#include "app/window_hints.h"

#include <gtest/gtest.h>

// Calls the size-hint and icon functions directly with plain numbers and arrays. In each direction
// the minimum is the smaller of the starting size and the layout's least size, but at least 1:
// 700x900 against 960x680 gives 700x680, and 0x-5 gives 1x1.
TEST(WindowHints, TheMinimumIsTheLayoutsLeastOrTheSmallerStartingSize) {
    struct Case {
        const char* name;
        int width, height, min_width, min_height;
    };
    // With the layout's least size at 960x680 (a large scale's).
    const Case cases[] = {
        {"the layout's own size", 960, 680, 960, 680},
        {"smaller both ways", 700, 500, 700, 500},
        {"larger both ways", 1600, 1000, 960, 680},
        {"narrower but taller", 700, 900, 700, 680},
        {"full screen on a small screen", 798, 598, 798, 598},
        {"no size at all still gives one pixel", 0, -5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeHints h = window_size_hints(c.width, c.height, 960, 680);
        EXPECT_EQ(h.min_width, c.min_width);
        EXPECT_EQ(h.min_height, c.min_height);
    }
}

TEST(WindowHints, TheIconPropertyIsSizeThenPixelsForEachIconAndSkipsEmptyOnes) {
    const uint32_t one[] = {0xff102030u};
    const uint32_t two_by_one[] = {0x80ffffffu, 0x00000000u};
    // Only the first and third entries count; a zero or negative width or a null pixel pointer
    // drops the icon together with its header. That leaves 2 + 1 and 2 + 2 items, seven in all.
    const IconImage icons[] = {
        {1, 1, one}, {0, 4, one}, {2, 1, two_by_one}, {3, 3, nullptr}, {-1, 1, one}};
    EXPECT_EQ(net_wm_icon_data(icons),
              (std::vector<unsigned long>{1, 1, 0xff102030u, 2, 1, 0x80ffffffu, 0}));
    EXPECT_TRUE(net_wm_icon_data({}).empty());
}

TEST(WindowHints, TheEmbeddedIconsAreSixteenThirtyTwoAndFortyEightPixelsAndNotBlank) {
    const std::span<const IconImage> icons = window_icons();
    const int sizes[] = {16, 32, 48};
    // Fatal, since the loop uses the icon's index to read `sizes`.
    ASSERT_EQ(icons.size(), std::size(sizes));
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const IconImage& icon = icons[i];
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(icon.width, sizes[i]);
        EXPECT_EQ(icon.height, sizes[i]);
        // The middle of the icon is its opaque body, the corner is transparent.
        const int n = icon.width;
        // Row n / 2, column n / 2, which is index 136 for 16 pixels; the shift leaves the alpha
        // byte.
        EXPECT_EQ(icon.argb[(n / 2) * n + n / 2] >> 24, 0xffu);
        EXPECT_EQ(icon.argb[0] >> 24, 0u);
    }
}
