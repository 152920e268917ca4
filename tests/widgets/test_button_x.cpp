// Button and check button painting on a real server: face, pressed face, highlight frame,
// focus mark, disabled caption, tick, dash, box placement, styled boxes and tiny sizes.
#include <string>

#include <gtest/gtest.h>

#include "draw/primitives.h"
#include "widgets/button.h"
#include "widgets/check_button.h"

#include "tests/widgets/text_probe.h"
#include "tests/widgets/widget_fixture.h"

namespace {

using namespace widgettest;

const Rgb kGrey{140, 140, 140};
const Rgb kWhite{255, 255, 255};

class ButtonPaint : public WidgetCanvas {
  protected:
    // A 100 x 30 button at (20, 20) captioned "OK".
    Button button() {
        Button b = make<Button>(20, 20, 100, 30);
        b.text = "OK";
        return b;
    }
};

TEST_F(ButtonPaint, FlatFaceOutlineAndCentredCaption) {
    Button b = button();
    b.draw();
    EXPECT_EQ(canvas().pixel(30, 35), kFill);
    EXPECT_EQ(canvas().pixel(70, 20), kBorder); // outline along the top
    EXPECT_EQ(canvas().pixel(70, 50), kBorder); // and on bottom itself
    // Centred: the text lies there and nowhere else.
    const int x0 = 20 + (100 - tw("OK")) / 2, x1 = x0 + tw("OK");
    EXPECT_GT(count(kText, x0, 24, x1, 46), 10);
    EXPECT_EQ(count(kText, 0, 0, x0, kCanvasHeight) +
                  count(kText, x1, 0, kCanvasWidth, kCanvasHeight),
              0);
    // No frame or mark: one and three pixels inside the edge show the fill.
    EXPECT_EQ(canvas().pixel(21, 35), kFill);
    EXPECT_EQ(canvas().pixel(23, 35), kFill);
}

TEST_F(ButtonPaint, PressedFaceTakesTheActiveColour) {
    Button b = button();
    ASSERT_TRUE(b.pointer_press(30, 30, 1));
    b.focused = false; // the face alone
    b.draw();
    EXPECT_EQ(canvas().pixel(30, 35), kActive);
    EXPECT_EQ(canvas().pixel(70, 20), kBorder);
    ASSERT_TRUE(b.pointer_release(30, 30, 1));
    b.draw();
    EXPECT_EQ(canvas().pixel(30, 35), kFill);
}

TEST_F(ButtonPaint, HighlightFrameAndFocusMark) {
    struct Case {
        const char* what;
        bool highlighted, focused;
        Rgb at1, at3;
    } cases[] = {
        {"highlighted", true, false, kBorder, kFill},
        {"focused", false, true, kFill, kBorder},
        {"both", true, true, kBorder, kBorder},
    };
    for (const Case& c : cases) {
        canvas().clear(kBackdrop);
        Button b = button();
        b.highlighted = c.highlighted;
        b.focused = c.focused;
        b.draw();
        // Left columns 21 and 23, top rows 21 and 23, right columns 119 and 117.
        EXPECT_EQ(canvas().pixel(21, 35), c.at1) << c.what;
        EXPECT_EQ(canvas().pixel(70, 21), c.at1) << c.what;
        EXPECT_EQ(canvas().pixel(119, 35), c.at1) << c.what;
        EXPECT_EQ(canvas().pixel(23, 35), c.at3) << c.what;
        EXPECT_EQ(canvas().pixel(70, 23), c.at3) << c.what;
        EXPECT_EQ(canvas().pixel(117, 35), c.at3) << c.what;
        EXPECT_EQ(canvas().pixel(70, 47), c.at3) << c.what;
        EXPECT_EQ(canvas().pixel(25, 35), kFill) << c.what;
    }
}

TEST_F(ButtonPaint, DisabledCaptionIsGrey) {
    Button b = button();
    b.enabled = false;
    b.draw();
    EXPECT_EQ(count(kText, 0, 0, kCanvasWidth, kCanvasHeight), 0);
    EXPECT_GT(count(kGrey, 20, 24, 120, 46), 10);
}

TEST_F(ButtonPaint, WideCaptionIsShortened) {
    Button b = make<Button>(20, 20, 60, 30);
    b.text = "Show example data";
    b.draw();
    // Shortened with "..." to 60 - 2 x 2 pixels: the longest start of the caption that fits
    // with the dots, centred, ending inside the face.
    const int room = 60 - 2 * 2;
    ASSERT_GT(tw(b.text), room);
    std::string shown;
    for (std::size_t n = b.text.size(); n > 0 && shown.empty(); --n)
        if (tw(b.text.substr(0, n) + "...") <= room) shown = b.text.substr(0, n) + "...";
    ASSERT_FALSE(shown.empty());
    const int baseline = 20 + (30 + font()->ascent - font()->descent) / 2;
    EXPECT_EQ(text_miss(canvas(), font(), 20 + (60 - tw(shown)) / 2, baseline, shown, kText), "")
        << shown;
    EXPECT_EQ(painted_outside(20, 20, 81, 51), 0);
}

TEST_F(ButtonPaint, StyledPressedFaceDiffersAndMarksStayFlat) {
    use_theme("github-dark");
    Button b = button();
    b.draw();
    const Rgb normal = canvas().pixel(30, 35);
    canvas().clear(kBackdrop);
    b.pressed = true;
    b.focused = true;
    b.draw();
    EXPECT_NE(canvas().pixel(30, 35), normal);
    const Style s = b.style_for_draw({});
    EXPECT_EQ(drawtest::pixel_of(canvas().pixel(70, 23)), s.border_pixel); // the focus mark
}

class CheckPaint : public WidgetCanvas {
  protected:
    // 120 x 24 at (20, 20): box 22..37 x 24..39, mark centre row 31, tick centre column 29.
    CheckButton check() {
        CheckButton c = make<CheckButton>(20, 20, 120, 24);
        c.text = "Show all";
        return c;
    }
    int mark_pixels(Rgb colour) { return count(colour, 23, 25, 37, 39); }
};

TEST_F(CheckPaint, UncheckedBoxIsEmptyWithItsOutline) {
    CheckButton c = check();
    c.set_checked(false);
    c.draw();
    EXPECT_EQ(count(kWhite, 23, 25, 37, 39), 14 * 14);
    EXPECT_EQ(canvas().pixel(22, 30), kBorder);
    EXPECT_EQ(canvas().pixel(37, 30), kBorder);
    EXPECT_EQ(canvas().pixel(30, 39), kBorder);
    // The caption starts at left + 23 on baseline 36.
    EXPECT_GT(count(kText, 43, 25, 100, 39), 20);
    EXPECT_EQ(count(kText, 0, 0, 43, kCanvasHeight), 0);
}

TEST_F(CheckPaint, TickDashAndTheirColours) {
    struct Case {
        const char* what;
        bool checked, mixed, enabled;
        bool dash;
    } cases[] = {
        {"checked", true, false, true, false},
        {"mixed over checked", true, true, true, true},
        {"mixed over unchecked", false, true, true, true},
        {"disabled checked", true, false, false, false},
    };
    for (const Case& c : cases) {
        canvas().clear(kBackdrop);
        CheckButton b = check();
        b.checked = c.checked;
        b.mixed = c.mixed;
        b.enabled = c.enabled;
        b.draw();
        const Rgb ink = c.enabled ? kText : kGrey;
        // The dash runs along rows 30..31 from x 25 to 34 (line width 2).
        const int dash_row = count(ink, 26, 31, 34, 32);
        if (c.dash) {
            EXPECT_EQ(dash_row, 8) << c.what;
            EXPECT_EQ(mark_pixels(ink), count(ink, 24, 29, 36, 33)) << c.what; // nothing else
        } else {
            // The tick: down from (24, 31) to (28, 36), up to (34, 26).
            EXPECT_LT(dash_row, 8) << c.what;
            EXPECT_GT(count(ink, 27, 34, 30, 38), 2) << c.what;
            EXPECT_GT(count(ink, 32, 25, 36, 29), 2) << c.what;
            EXPECT_EQ(count(ink, 23, 37, 37, 39), 0) << c.what;
        }
        if (!c.enabled) {
            EXPECT_EQ(count(kText, 0, 0, kCanvasWidth, kCanvasHeight), 0) << c.what;
        }
    }
}

TEST_F(CheckPaint, ToggleClearsMixedAndShowsTheNewState) {
    CheckButton c = check();
    c.mixed = true;
    c.toggle(); // now unchecked and not mixed
    c.draw();
    EXPECT_EQ(mark_pixels(kText), 0);
}

TEST_F(CheckPaint, BoxOnTheRightAndTheFocusOutline) {
    CheckButton c = check();
    c.box_on_right = 1;
    c.set_checked(false);
    c.focused = true;
    c.draw();
    // Box at right - 17 = 123; caption at left + 2.
    EXPECT_EQ(count(kWhite, 124, 25, 138, 39), 14 * 14);
    EXPECT_GT(count(kText, 22, 25, 80, 39), 20);
    // The focus outline: the whole rectangle with the style's radius 6.
    EXPECT_EQ(canvas().pixel(70, 20), kBorder);
    EXPECT_EQ(canvas().pixel(70, 44), kBorder);
    EXPECT_EQ(canvas().pixel(20, 32), kBorder);
}

TEST_F(CheckPaint, LineWidthIsOneAfterTheMark) {
    CheckButton c = check();
    c.draw();
    XGCValues values{};
    XGetGCValues(d(), gc(), GCLineWidth, &values);
    EXPECT_EQ(values.line_width, 1);
}

TEST_F(CheckPaint, StyledBoxHasNoPlainOutline) {
    use_theme("github-light");
    CheckButton c = check();
    c.box_colour = kWhite; // white becomes the style's fill
    c.draw();
    const Style s = c.style_for_draw({});
    // The plain outline would put the border colour on the box's corner pixel.
    EXPECT_NE(drawtest::pixel_of(canvas().pixel(22, 24)), s.border_pixel);
    // The tick is still drawn in the text colour.
    EXPECT_GT(count(s.text_rgb, 27, 34, 30, 38), 2);
}

TEST_F(WidgetCanvas, TinyButtonsAndCheckButtonsPaintNoStripes) {
    // Sizes that would go negative are skipped: a wrapped size would paint across the window.
    for (int size : {0, 1, 2, 5, 6}) {
        canvas().clear(kBackdrop);
        Button b = make<Button>(200, 200, size, size);
        b.text = "";
        b.focused = b.highlighted = b.pressed = true;
        b.draw();
        CheckButton c = make<CheckButton>(300, 200, size, size);
        c.text = "";
        c.focused = true;
        c.draw();
        // The check box is 15 x 15 whatever the widget's height, centred on it; outlines
        // of radius 6 run up to 12 pixels around a box smaller than their corners.
        EXPECT_EQ(painted_outside(186, 186, 325, 225), 0) << size;
    }
}

} // namespace
