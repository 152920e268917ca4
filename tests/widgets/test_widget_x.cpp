// The widget base on a real server: the disabled-colour rule on a style copy and colour slots
// allocated at every use.
#include <gtest/gtest.h>

#include "widgets/widget.h"

#include "draw/color_cache.h"
#include "tests/widgets/widget_fixture.h"

namespace {

using widgettest::WidgetCanvas;

// Adds nothing to the fixture but a suite name of its own.
class WidgetStyle : public WidgetCanvas {};

TEST_F(WidgetStyle, DisabledCopyTakesTheSlotColourAndLeavesTheRegistryAlone) {
    // The local w hides the fixture's w() as soon as it is declared, so the window has to be
    // fetched through this->.
    Widget w(d(), 0, this->w(), gc(), fonts(), 0, 0, 50, 20, "GtkButton", "Button");
    const Rgb grey{140, 140, 140};
    const Style normal = w.style_for_draw(grey);
    EXPECT_EQ(normal.text_rgb, widgettest::kText);
    EXPECT_EQ(normal.name, "default");
    w.enabled = false;
    const Style off = w.style_for_draw(grey);
    EXPECT_EQ(off.text_rgb, grey);
    EXPECT_EQ(off.text_pixel, alloc_color(d(), 0, grey));
    // The blank style of a widget without registry has this flag off, so the copy still stems from
    // the registry.
    EXPECT_TRUE(off.rounded);
    EXPECT_EQ(off.fill_rgb, normal.fill_rgb);
    // The registry entry is shared by all widgets using the style; recolouring it would grey out
    // enabled ones too.
    EXPECT_EQ(fonts()->styles[0].text_rgb, widgettest::kText);
    EXPECT_EQ(fonts()->styles[0].text_pixel, normal.text_pixel);
}

TEST_F(WidgetStyle, UnknownStyleNameFallsBackToTheDefault) {
    Widget w(d(), 0, this->w(), gc(), fonts(), 0, 0, 50, 20, "GtkLabel", "Label");
    w.style_name = "no such style";
    EXPECT_EQ(w.style_for_draw({0, 0, 0}).name, "default");
}

TEST_F(WidgetStyle, SlotPixelFollowsTheSlotsCurrentValue) {
    Widget w(d(), 0, this->w(), gc(), fonts(), 0, 0, 50, 20, "GtkLabel", "Label");
    Rgb slot{12, 34, 56};
    EXPECT_EQ(w.pixel(slot), drawtest::pixel_of(slot));
    // The same variable is changed after its first use, so a pixel remembered from the first call
    // would fail the second check.
    slot = {200, 100, 50};
    EXPECT_EQ(w.pixel(slot), drawtest::pixel_of(slot));
}

} // namespace
