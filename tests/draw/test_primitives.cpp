// The drawing primitives on a real server, read back pixel by pixel: flat panels and their
// corners, outlines, the outline-skip pairing, white substitution, labels in boxes.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/color_cache.h"
#include "draw/fonts.h"
#include "draw/primitives.h"
#include "draw/rasterizer.h"
#include "tests/support/x_canvas.h"

using drawtest::ProbeWindow;
using drawtest::requests_since;

namespace {

const Rgb kBlack{0, 0, 0};
const Rgb kFill{200, 40, 40};
const Rgb kBorder{10, 200, 10};
const Rgb kText{250, 250, 120};

// A canvas on the shared server plus a style in distinctive colours; the look is restored
// after each test.
class Primitives : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = rounded_style;
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
        display_ = drawtest::shared_display();
        ASSERT_NE(display_, nullptr);
        canvas_ = std::make_unique<ProbeWindow>(display_);
        style_.fill_rgb = kFill;
        style_.border_rgb = kBorder;
        style_.text_rgb = kText;
        style_.fill_pixel = alloc_color(display_, 0, kFill);
        style_.border_pixel = alloc_color(display_, 0, kBorder);
        style_.text_pixel = alloc_color(display_, 0, kText);
        style_.rounded = true;
        style_.radius = 6;
        style_.line_width = 1;
        style_.font = load_font_cached(display_, "-misc-fixed-medium-r-normal--13-*");
        ASSERT_NE(style_.font, nullptr);
        XGCValues values{};
        values.line_width = 0;
        XChangeGC(display_, gc(), GCLineWidth, &values);
    }
    void TearDown() override {
        rounded_style = saved_;
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
    }

    void styled() {
        apply_rounded_style(find_theme("github-light"));
        ASSERT_TRUE(rounding_enabled());
    }
    Display* d() { return display_; }
    Window w() { return canvas_->window(); }
    GC gc() { return canvas_->gc(); }
    ProbeWindow& canvas() { return *canvas_; }
    // The drawing context of the test window.
    Canvas ctx() { return Canvas{d(), 0, w(), w(), gc(), nullptr}; }

    Display* display_ = nullptr;
    std::unique_ptr<ProbeWindow> canvas_;
    Style style_;

  private:
    RoundedStyle saved_;
};

// Columns and rows of pixels that are not `background` in the box.
struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, count = 0;
};

Extent extent_of_not(ProbeWindow& canvas, Rgb background, int x0, int y0, int x1, int y1) {
    Extent e;
    const std::vector<Rgb> pixels = canvas.area(x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!(pixels[static_cast<std::size_t>((y - y0) * (x1 - x0) + (x - x0))] ==
                  background)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                ++e.count;
            }
    return e;
}

// The colour of row y of a styled box h rows high whose base colour is c.
Rgb gradient_row(Rgb c, int y, int h) {
    const Rgb top = lighter_color(c), bottom = darker_color(c);
    const double t = static_cast<double>(y) / (h - 1);
    return {round_half_away(top.r + (bottom.r - top.r) * t),
            round_half_away(top.g + (bottom.g - top.g) * t),
            round_half_away(top.b + (bottom.b - top.b) * t)};
}

} // namespace

TEST_F(Primitives, FlatPanelHasQuarterDiscCorners) {
    EXPECT_FALSE(fill_panel(ctx(), style_, 20, 20, 120, 70));
    // The corner pixels themselves stay background, and so do those a step in along the
    // diagonal outside the radius-6 discs (X centres its arcs on pixel corners, so the disc at
    // the bottom right reaches one step further); two steps further in are inside.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {20, 20}, {119, 20}, {20, 69}, {119, 69}, {21, 21}, {118, 21}, {21, 68}})
        EXPECT_EQ(canvas().pixel(x, y), kBlack) << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{23, 23},
                                                        {116, 23},
                                                        {23, 66},
                                                        {116, 66},
                                                        {26, 20},
                                                        {113, 20},
                                                        {20, 26},
                                                        {20, 63},
                                                        {119, 26},
                                                        {119, 63},
                                                        {26, 69},
                                                        {113, 69},
                                                        {70, 45}})
        EXPECT_EQ(canvas().pixel(x, y), kFill) << x << "," << y;
    // The straight parts: full rows 26..63 and full columns 26..113.
    EXPECT_EQ(canvas().count(kFill, 20, 26, 120, 64), 100 * 38);
    EXPECT_EQ(canvas().count(kFill, 26, 20, 114, 70), 88 * 50);
    // Nothing outside the box.
    EXPECT_EQ(canvas().count(kFill, 0, 0, 480, 20), 0);
    EXPECT_EQ(canvas().count(kFill, 0, 70, 480, 320), 0);
    EXPECT_EQ(canvas().count(kFill, 0, 20, 20, 70), 0);
    EXPECT_EQ(canvas().count(kFill, 120, 20, 480, 70), 0);
}

TEST_F(Primitives, ShortSideOfTwelveOrLessIsAPlainRectangle) {
    for (int h : {12, 7}) {
        canvas().clear(kBlack);
        fill_panel(ctx(), style_, 20, 20, 120, 20 + h);
        EXPECT_EQ(canvas().count(kFill, 0, 0, 480, 100), 100 * h) << h;
        EXPECT_EQ(canvas().pixel(20, 20), kFill);
        EXPECT_EQ(canvas().pixel(119, 19 + h), kFill);
    }
    // Its outline still has rounded corners.
    canvas().clear(kBlack);
    outline_panel(ctx(), style_, 20, 20, 120, 32);
    EXPECT_EQ(canvas().pixel(20, 20), kBlack);
    EXPECT_EQ(canvas().pixel(70, 20), kBorder);
    EXPECT_GT(canvas().count(kBorder, 20, 20, 26, 26), 2);
}

TEST_F(Primitives, FlatOutlineIsLinesAndQuarterArcs) {
    outline_panel(ctx(), style_, 20, 20, 120, 70);
    EXPECT_EQ(canvas().count(kBorder, 26, 20, 115, 21), 89);  // top: x 26..114
    EXPECT_EQ(canvas().count(kBorder, 26, 70, 115, 71), 89);  // bottom, on y1 itself
    EXPECT_EQ(canvas().count(kBorder, 20, 26, 21, 65), 39);   // left: y 26..64
    EXPECT_EQ(canvas().count(kBorder, 120, 26, 121, 65), 39); // right, on x1 itself
    for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 20}, {120, 20}, {20, 70}, {120, 70}})
        EXPECT_EQ(canvas().pixel(x, y), kBlack) << x << "," << y;
    // Each corner square holds part of an arc.
    EXPECT_GT(canvas().count(kBorder, 20, 20, 26, 26), 2);
    EXPECT_GT(canvas().count(kBorder, 115, 20, 121, 26), 2);
    EXPECT_GT(canvas().count(kBorder, 20, 65, 26, 71), 2);
    EXPECT_GT(canvas().count(kBorder, 115, 65, 121, 71), 2);
    EXPECT_EQ(canvas().count(kBorder, 24, 24, 117, 67), 0); // the inside is untouched

    // Radius 0: a plain rectangle outline including its corners.
    canvas().clear(kBlack);
    style_.radius = 0;
    outline_panel(ctx(), style_, 20, 20, 120, 70);
    EXPECT_EQ(canvas().pixel(20, 20), kBorder);
    EXPECT_EQ(canvas().pixel(120, 70), kBorder);
    EXPECT_EQ(canvas().count(kBorder, 0, 0, 480, 320), 2 * 101 + 2 * 49);
}

TEST_F(Primitives, OutlineLeavesItsLineWidthInTheGc) {
    style_.line_width = 2;
    outline_panel(ctx(), style_, 20, 20, 120, 70);
    XGCValues values{};
    ASSERT_TRUE(XGetGCValues(d(), gc(), GCLineWidth, &values));
    EXPECT_EQ(values.line_width, 2);
}

TEST_F(Primitives, OutlineAfterStyledFillIsSkippedOnlyForThinLines) {
    struct Case {
        const char* what;
        bool styled;
        int line_width;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"styled, width 1", true, 1, false},
        {"styled, width 2", true, 2, true},
        {"flat, width 1", false, 1, true},
    };
    for (const Case& c : cases) {
        rounded_style = RoundedStyle{};
        if (c.styled) styled();
        style_.line_width = c.line_width;
        canvas().clear(kBlack);
        const bool filled_styled = fill_panel(ctx(), style_, 40, 40, 240, 140);
        EXPECT_EQ(filled_styled, c.styled) << c.what;
        canvas().clear(kBlack); // only what the outline draws remains
        outline_panel(ctx(), style_, 40, 40, 240, 140, filled_styled);
        EXPECT_EQ(canvas().count(kBorder, 0, 0, 480, 320) > 0, c.drawn) << c.what;
        // An outline not told of a styled fill always draws.
        canvas().clear(kBlack);
        outline_panel(ctx(), style_, 40, 40, 240, 140);
        EXPECT_GT(canvas().count(kBorder, 0, 0, 480, 320), 0) << c.what;
    }
}

TEST_F(Primitives, DrawPanelFlatIsFillThenOutline) {
    draw_panel(ctx(), style_, 20, 20, 120, 70);
    EXPECT_EQ(canvas().pixel(70, 45), kFill);
    EXPECT_EQ(canvas().pixel(70, 20), kBorder);
    EXPECT_EQ(canvas().pixel(70, 70), kBorder); // on y1: one beyond the fill
    EXPECT_EQ(canvas().pixel(20, 20), kBlack);
    draw_button_face(ctx(), style_, 200, 20, 300, 48);
    EXPECT_EQ(canvas().pixel(250, 34), kFill);
    EXPECT_EQ(canvas().pixel(250, 48), kBorder);
}

TEST_F(Primitives, StyledPanelIsDrawnByTheRasteriser) {
    styled();
    canvas().clear({255, 255, 255});
    draw_panel(ctx(), style_, 40, 40, 240, 140);
    // Inside, away from the soft edge, each row holds its step of the gradient from the lighter
    // to the darker fill colour over the box's 100 rows.
    for (int row : {2, 50, 97})
        EXPECT_EQ(canvas().pixel(140, 40 + row), gradient_row(kFill, row, 100)) << row;
    EXPECT_EQ(canvas().pixel(40, 40), (Rgb{255, 255, 255}));   // outside the rounded corner
    EXPECT_NE(canvas().pixel(140, 146), (Rgb{255, 255, 255})); // the shadow below
}

TEST_F(Primitives, WhiteSubstitution) {
    const Rgb white{255, 255, 255};
    const Rgb own_fill{90, 140, 200};
    style_.fill_rgb = own_fill;
    auto centre_of_gradient = [](Rgb c) { return gradient_row(c, 50, 100); };
    struct Case {
        const char* what;
        bool rounding, substitute, style_rounded;
        Rgb colour;
        bool expect_styled;
        Rgb centre;
    };
    const std::vector<Case> cases = {
        {"styled, substituted", true, true, true, white, true, centre_of_gradient(own_fill)},
        {"styled, no flag", true, false, true, white, true, centre_of_gradient(white)},
        {"styled, style not rounded", true, true, false, white, true, centre_of_gradient(white)},
        {"styled, not exactly white",
         true,
         true,
         true,
         {254, 255, 255},
         true,
         centre_of_gradient({254, 255, 255})},
        {"flat: the caller's white", false, true, true, white, false, white},
    };
    for (const Case& c : cases) {
        rounded_style = RoundedStyle{};
        if (c.rounding) styled();
        style_.rounded = c.style_rounded;
        canvas().clear(kBlack);
        // The caller sets its own colour as the foreground, never the substituted one.
        XSetForeground(d(), gc(), alloc_color(d(), 0, c.colour));
        EXPECT_EQ(
            fill_styled_box(ctx(), style_, c.colour, true, 0.0, 40, 40, 240, 140, c.substitute),
            c.expect_styled)
            << c.what;
        EXPECT_EQ(canvas().pixel(140, 90), c.centre) << c.what;
        if (!c.expect_styled) {
            EXPECT_EQ(canvas().count(white, 0, 0, 480, 320), 200 * 100) << c.what;
        }
    }
    // The styled flag off draws flat even with rounding on.
    styled();
    XSetForeground(d(), gc(), alloc_color(d(), 0, white));
    EXPECT_FALSE(fill_styled_box(ctx(), style_, white, false, 1.0, 300, 40, 340, 80, true));
    EXPECT_EQ(canvas().count(white, 300, 40, 340, 80), 40 * 40);
}

TEST_F(Primitives, LabelIsCentredAndShortenedWithinThePadding) {
    struct Case {
        const char* what;
        bool rounding;
        int x0, x1;
        std::string text;
        int p;
    };
    const std::vector<Case> cases = {
        {"flat, fits", false, 40, 200, "Refresh", 2},
        {"flat, too wide", false, 40, 100, "Show example data", 2},
        {"styled, fits", true, 40, 200, "Refresh", 14},
        {"styled, too wide", true, 40, 140, "Show example data", 14},
    };
    for (const Case& c : cases) {
        rounded_style = RoundedStyle{};
        if (c.rounding) styled();
        canvas().clear(kBlack);
        draw_text_in_box(ctx(), style_, c.x0, 50, c.x1, 78, c.text);
        const std::string shown = fit_text(style_, c.text, c.x1 - c.x0 - 2 * c.p);
        const int tw = text_width(style_.font, shown);
        ASSERT_LE(tw, c.x1 - c.x0 - 2 * c.p) << c.what;
        const Extent e = extent_of_not(canvas(), kBlack, 0, 30, 260, 100);
        ASSERT_GT(e.count, 0) << c.what;
        EXPECT_EQ(canvas().count(kText, 0, 30, 260, 100), e.count) << c.what;
        EXPECT_GE(e.left, c.x0 + c.p) << c.what;
        EXPECT_LT(e.right, c.x1 - c.p) << c.what;
        // Centred: the glyph cells start at x0 + (W - tw) / 2 (the fitted text leaves room).
        const int x = c.x0 + (c.x1 - c.x0 - tw) / 2;
        EXPECT_GE(e.left, x) << c.what;
        EXPECT_LE(e.left, x + 2) << c.what;
        EXPECT_LE(e.right, x + tw - 1) << c.what;
        // Baseline 50 + floor((28 + 11 - 2) / 2) = 68: glyphs lie within rows 57..69.
        EXPECT_GE(e.top, 68 - 11) << c.what;
        EXPECT_LE(e.bottom, 68 + 1) << c.what;
    }
    // "Show example data" in 60 usable pixels: "Show ..." is exactly 56 wide.
    EXPECT_EQ(fit_text(style_, "Show example data", 56), "Show ...");
}

TEST_F(Primitives, NothingIsSentForEmptyTextMissingFontOrNoRoom) {
    Style no_font = style_;
    no_font.font = nullptr;
    struct Case {
        const char* what;
        const Style* style;
        int x0, x1;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty text", &style_, 0, 200, ""},       {"no font", &no_font, 0, 200, "Refresh"},
        {"no room", &style_, 100, 104, "Refresh"}, {"zero width", &style_, 100, 100, "Refresh"},
        {"inverted", &style_, 100, 50, "Refresh"},
    };
    for (const Case& c : cases) {
        const unsigned long before = XNextRequest(d());
        draw_text_in_box(ctx(), *c.style, c.x0, 10, c.x1, 40, c.text);
        EXPECT_EQ(requests_since(d(), before), 0u) << c.what;
    }
}

TEST_F(Primitives, EmptyAndInvertedBoxesPaintNothing) {
    // Xlib carries sizes in 16 bits: a negative size would wrap to most of the window.
    fill_panel(ctx(), style_, 100, 100, 40, 140);
    fill_panel(ctx(), style_, 100, 100, 100, 140);
    fill_panel(ctx(), style_, 100, 100, 140, 60);
    style_.radius = 0;
    draw_panel(ctx(), style_, 100, 100, 40, 60);
    outline_panel(ctx(), style_, 100, 100, 40, 140);
    XSetForeground(d(), gc(), style_.fill_pixel);
    fill_styled_box(ctx(), style_, kFill, true, 1.0, 100, 100, 40, 60, true);
    EXPECT_EQ(canvas().differing(kBlack, 0, 0, 480, 320), "");
}

TEST_F(Primitives, InvertedRoundedOutlineDrawsItsLinesAndArcs) {
    // Lines and arcs are given by their corners, so an inverted box stays where its corners are.
    outline_panel(ctx(), style_, 100, 100, 40, 60);
    // A thin line may leave out its end point.
    EXPECT_GE(canvas().count(kBorder, 34, 100, 107, 101), 72); // (106, 100) to (34, 100)
    EXPECT_GE(canvas().count(kBorder, 34, 60, 107, 61), 72);   // (106, 60) to (34, 60)
    EXPECT_GE(canvas().count(kBorder, 40, 54, 41, 107), 52);   // (40, 106) to (40, 54)
    EXPECT_GE(canvas().count(kBorder, 100, 54, 101, 107), 52); // (100, 106) to (100, 54)
    // The arcs' 12 x 12 squares sit at x 28 or 100 and y 48 or 100: nothing beyond them.
    EXPECT_GT(canvas().count(kBorder, 100, 100, 113, 113), 2);
    const int all = canvas().count(kBorder, 0, 0, 480, 320);
    EXPECT_EQ(canvas().count(kBorder, 28, 48, 113, 113), all);
}

TEST_F(Primitives, ButtonFaceRadiusDoesNotGrowWithTheBox) {
    // A 400 x 100 box: a panel gets the large radius round(16 x 1.1) = 18, a button face keeps
    // round(16 x 0.5) = 8. Four pixels in along the diagonal from the top left corner lies
    // inside a radius-8 corner and outside a radius-18 one.
    styled();
    const Rgb white{255, 255, 255};
    canvas().clear(white);
    draw_button_face(ctx(), style_, 40, 40, 440, 140);
    EXPECT_EQ(canvas().pixel(44, 44), gradient_row(kFill, 4, 100));
    EXPECT_EQ(canvas().pixel(240, 90), gradient_row(kFill, 50, 100));
    canvas().clear(white);
    draw_panel(ctx(), style_, 40, 40, 440, 140);
    EXPECT_EQ(canvas().pixel(240, 90), gradient_row(kFill, 50, 100));
    EXPECT_NE(canvas().pixel(44, 44), gradient_row(kFill, 4, 100));
}

TEST_F(Primitives, ShadowStrengthOfEachStyledShape) {
    // Four rows below the middle of a 200 x 100 box, over white, only the drop shadow shows: a
    // black of alpha proportional to the caller's strength (the corner radius does not matter
    // in the middle column). Panels and button faces cast a full shadow, a panel fill half of
    // one, a styled box the strength it is given.
    styled();
    const Rgb white{255, 255, 255};
    auto darkening_below = [&](auto draw) {
        canvas().clear(white);
        draw();
        const Rgb p = canvas().pixel(140, 144);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.r, p.b);
        return 255 - p.r;
    };
    const int panel = darkening_below([&] { draw_panel(ctx(), style_, 40, 40, 240, 140); });
    const int face = darkening_below([&] { draw_button_face(ctx(), style_, 40, 40, 240, 140); });
    const int fill = darkening_below([&] { fill_panel(ctx(), style_, 40, 40, 240, 140); });
    const int full_box = darkening_below(
        [&] { fill_styled_box(ctx(), style_, kFill, true, 1.0, 40, 40, 240, 140, true); });
    const int no_shadow = darkening_below(
        [&] { fill_styled_box(ctx(), style_, kFill, true, 0.0, 40, 40, 240, 140, true); });
    EXPECT_GT(panel, 10);
    EXPECT_EQ(face, panel);
    EXPECT_EQ(full_box, panel);
    EXPECT_GT(fill, 4);
    EXPECT_NEAR(2 * fill, panel, 2); // strength 0.5 against 1.0
    EXPECT_EQ(no_shadow, 0);
}

TEST_F(Primitives, StyledFillThatFallsBackIsRecordedFlat) {
    // Rounding on, but the rasteriser declines a box two rows high: the flat fill takes over,
    // the fill says flat, and the outline of the same rectangle is drawn.
    styled();
    EXPECT_FALSE(fill_panel(ctx(), style_, 40, 40, 240, 42));
    EXPECT_EQ(canvas().count(kFill, 0, 0, 480, 320), 200 * 2);
    canvas().clear(kBlack);
    outline_panel(ctx(), style_, 40, 40, 240, 42);
    EXPECT_GT(canvas().count(kBorder, 0, 0, 480, 320), 0);

    // FENNEL_ROUNDED=off with a theme selected: flat quarter-disc panels, nothing styled.
    setenv("FENNEL_ROUNDED", "off", 1);
    reread_rounded_env();
    canvas().clear(kBlack);
    EXPECT_FALSE(fill_panel(ctx(), style_, 40, 40, 240, 140));
    EXPECT_EQ(canvas().pixel(40, 40), kBlack);
    EXPECT_EQ(canvas().pixel(140, 90), kFill);
    EXPECT_EQ(canvas().count(kBlack, 0, 140, 480, 320), 480 * 180); // no shadow
    XSetForeground(d(), gc(), style_.fill_pixel);
    EXPECT_FALSE(fill_styled_box(ctx(), style_, kFill, true, 1.0, 300, 40, 340, 80, true));
    EXPECT_EQ(canvas().count(kFill, 300, 40, 340, 80), 40 * 40);
    unsetenv("FENNEL_ROUNDED");
    reread_rounded_env();
}
