// The painting widget tests' fixture: canvas, registry and look.
#include "tests/widgets/widget_fixture.h"

#include <cstdlib>
#include <vector>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/rasterizer.h"

namespace widgettest {

// Gives each painting test a fresh window and a known flat look, then puts the process-wide look
// back. SetUp copies the globals rounded_style and current_theme before it changes them, because
// TearDown writes those copies back. The registry takes its colours from the current theme while
// it is built, so a change of theme has to be followed by build_registry, as use_theme does. The
// display must be open before that, since the registry stores it and its screen.
void WidgetCanvas::SetUp() {
    saved_style_ = rounded_style;
    saved_theme_ = current_theme;
    unsetenv("FENNEL_ROUNDED");
    reread_rounded_env();
    current_theme = nullptr;
    rounded_style.enabled = false;
    display_ = drawtest::shared_display();
    ASSERT_NE(display_, nullptr);
    canvas_ =
        std::make_unique<drawtest::ProbeWindow>(display_, kCanvasWidth, kCanvasHeight, kBackdrop);
    build_registry();
    ASSERT_NE(font(), nullptr);
    XGCValues values{};
    values.line_width = 0;
    XChangeGC(display_, gc(), GCLineWidth, &values);
}

void WidgetCanvas::TearDown() {
    rounded_style = saved_style_;
    current_theme = saved_theme_;
}

void WidgetCanvas::use_theme(const char* name) {
    current_theme = name ? find_theme(name) : nullptr;
    // Starts from the defaults, so that no setting of an earlier theme is left under the new one.
    rounded_style = RoundedStyle{};
    apply_rounded_style(current_theme);
    if (name) {
        ASSERT_NE(current_theme, nullptr);
        ASSERT_TRUE(rounding_enabled());
    }
    build_registry();
}

int WidgetCanvas::painted_outside(int x0, int y0, int x1, int y1) {
    const std::vector<Rgb> all = canvas_->area(0, 0, kCanvasWidth, kCanvasHeight);
    int n = 0;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            // The pixels lie row after row: column 3 of row 2 is element 2 * 480 + 3 = 963.
            if (!inside && !(all[static_cast<std::size_t>(y * kCanvasWidth + x)] == kBackdrop)) ++n;
        }
    return n;
}

void WidgetCanvas::build_registry() {
    // An empty registry first, so that the new style becomes styles[0], the one font() reads.
    registry_ = FontRegistry{};
    registry_.display = display_;
    registry_.screen = DefaultScreen(display_);
    registry_.add_style("default", theme_color_or(kSlotSurface, kFill),
                        theme_color_or(kSlotBorder, kActive), theme_color_or(kSlotText, kBorder),
                        theme_color_or(kSlotText, kText), 6, 1,
                        "-misc-fixed-medium-r-normal--13-*");
}

} // namespace widgettest
