// The widget base without a display: construction, the rounded hit test and the shared
// acceptance of a pointer press.
#include <cstdlib>

#include <gtest/gtest.h>

#include "widgets/widget.h"

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/rasterizer.h"

namespace {

// Null pointers and zeros take the place of everything tied to a display, so no server is needed.
// The size goes in as width and height, while the widget keeps its right and bottom corners.
Widget make(int x, int y, int w, int h) {
    return Widget(nullptr, 0, 0, nullptr, nullptr, x, y, w, h, "GtkLabel", "Label");
}

// Restores the toolkit-wide look after each test.
class WidgetBase : public ::testing::Test {
  protected:
    // rounded_style is global, so it is copied before anything changes it. The variable is unset
    // before the reread so that a value from the caller's shell cannot decide the outcome, and
    // rounding is switched off last so that each test starts flat.
    void SetUp() override {
        saved_ = rounded_style;
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
        rounded_style.enabled = false;
    }
    void TearDown() override {
        rounded_style = saved_;
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
    }
    // Call this before the hit tests that need round corners. ASSERT_TRUE leaves only this helper
    // when it fails; the calling test carries on.
    void rounded() {
        apply_rounded_style(find_theme("github-dark"));
        ASSERT_TRUE(rounding_enabled());
    }

  private:
    RoundedStyle saved_;
};

TEST_F(WidgetBase, ConstructorSetsCornersAndDefaults) {
    const Widget w = make(10, 20, 30, 40);
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.top, 20);
    EXPECT_EQ(w.right, 40);
    EXPECT_EQ(w.bottom, 60);
    EXPECT_EQ(w.width(), 30);
    EXPECT_EQ(w.height(), 40);
    EXPECT_EQ(w.class_name, "GtkLabel");
    EXPECT_EQ(w.text, "Label");
    EXPECT_EQ(w.style_name, "");
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.enabled);
    EXPECT_FALSE(w.focused);
}

// Both end coordinates belong to the widget: left 10 plus width 920 makes 930 a hit and 931 a
// miss.
TEST_F(WidgetBase, FlatHitTestIsTheRectangleWithItsEdges) {
    const Widget w = make(10, 20, 920, 230);
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {10, 20, true}, {11, 21, true},  {930, 250, true},  {930, 20, true},   {10, 250, true},
        {9, 20, false}, {10, 19, false}, {931, 100, false}, {500, 251, false}, {500, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.contains(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(WidgetBase, RoundedHitTestMissesTheCorners) {
    // The same corner points hit in the flat test above, so the misses here come from the rounding
    // alone. With radius 18 the straight edges begin at x 10 + 18 = 28 and y 20 + 18 = 38.
    rounded();
    // 920 x 230 is a large box: radius round(16 x 1.1) = 18.
    const Widget big = make(10, 20, 920, 230);
    EXPECT_FALSE(big.contains(11, 21));
    EXPECT_FALSE(big.contains(930, 250));
    EXPECT_TRUE(big.contains(28, 20)); // where the top edge's straight part begins
    EXPECT_TRUE(big.contains(10, 38));
    EXPECT_TRUE(big.contains(500, 250)); // middle of the bottom edge
    // A 40 x 30 button: radius round(16 x 0.5) = 8.
    const Widget small = make(0, 0, 40, 30);
    EXPECT_FALSE(small.contains(0, 0));
    EXPECT_TRUE(small.contains(8, 0));
    EXPECT_TRUE(small.contains(0, 8));
    EXPECT_FALSE(small.contains(40, 30));
    EXPECT_TRUE(small.contains(20, 30));
}

// A widget of size 0 still covers the single point (5,5), since its edges count as inside.
// Rounding must not cut that point away, nor the corner (6,6) of a 1 x 1 widget.
TEST_F(WidgetBase, TinyAndEmptyWidgetsStillHitTheirOwnPoint) {
    rounded();
    EXPECT_TRUE(make(5, 5, 0, 0).contains(5, 5));
    EXPECT_FALSE(make(5, 5, 0, 0).contains(6, 5));
    EXPECT_TRUE(make(5, 5, 1, 1).contains(6, 6));
}

TEST_F(WidgetBase, PressIsAcceptedOnlyWhenVisibleInsideEnabledWithButtonOne) {
    struct Case {
        const char* what;
        bool visible, enabled;
        int x, y, button;
        bool accepted;
    } cases[] = {
        {"inside", true, true, 50, 50, 1, true},
        {"on the right edge", true, true, 110, 50, 1, true},
        {"outside", true, true, 111, 50, 1, false},
        {"invisible", false, true, 50, 50, 1, false},
        {"disabled", true, false, 50, 50, 1, false},
        {"middle button", true, true, 50, 50, 2, false},
        {"right button", true, true, 50, 50, 3, false},
        {"wheel", true, true, 50, 50, 4, false},
        {"button 0", true, true, 50, 50, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh widget for each case, covering x 10 to 110 and y 10 to 90, keeps one case's
        // flags out of the next.
        Widget w = make(10, 10, 100, 80);
        w.visible = c.visible;
        w.enabled = c.enabled;
        EXPECT_EQ(w.accepts_press(c.x, c.y, c.button), c.accepted) << c.what;
        // accepts_press only answers the question; even an accepted press leaves the focus to the
        // caller.
        EXPECT_FALSE(w.focused) << c.what;
    }
}

// Without a registry there is no font to find, so code that draws must be ready for a null font.
TEST_F(WidgetBase, StyleWithoutRegistryIsTheBlankStyle) {
    Widget w = make(0, 0, 10, 10);
    const Style s = w.style_for_draw({1, 2, 3});
    EXPECT_EQ(s.font, nullptr);
    EXPECT_FALSE(s.rounded);
    EXPECT_EQ(s.line_width, 1);
}

TEST_F(WidgetBase, NotifySkipsAnEmptyCallable) {
    std::function<void(bool)> empty;
    notify(empty, true); // must not throw std::bad_function_call
    bool seen = false;
    std::function<void(bool)> set = [&](bool v) { seen = v; };
    notify(set, true);
    EXPECT_TRUE(seen);
}

} // namespace
