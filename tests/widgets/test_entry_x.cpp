// Entry painting on a real server: field, focus outline, caret, selection, placeholder,
// disabled look, password stars, scrolled text and tiny sizes.
#include <gtest/gtest.h>

#include "widgets/entry.h"

#include "tests/widgets/widget_fixture.h"

namespace {

using namespace widgettest;

const Rgb kWhite{255, 255, 255};
const Rgb kFocus{60, 120, 200};
const Rgb kSelection{180, 205, 245};
const Rgb kPlaceholder{150, 150, 150};
const Rgb kGrey{140, 140, 140};
const Rgb kDisabledFill{235, 235, 235};
const Rgb kCaret{20, 20, 20};

// A 100 x 24 entry at (20, 20), drawn flat: text starts at 28, the caret runs over rows 25..39.
class EntryPaint : public WidgetCanvas {
  protected:
    Entry entry(const char* text) {
        Entry e = make<Entry>(20, 20, 100, 24);
        e.set_text(text);
        return e;
    }
    // Caret pixels in column x (rows 26..38, away from the line's ends).
    int caret_column(int x) { return count(kCaret, x, 26, x + 1, 39); }
};

TEST_F(EntryPaint, FieldOutlineAndText) {
    Entry e = entry("20");
    e.draw();
    EXPECT_EQ(canvas().pixel(60, 30), kWhite);
    EXPECT_EQ(canvas().pixel(70, 20), kBorder);
    EXPECT_GT(count(kText, 28, 21, 42, 43), 10);
    EXPECT_EQ(count(kText, 42, 21, 120, 43), 0);
    EXPECT_EQ(caret_column(42), 0); // no caret while not focused
}

TEST_F(EntryPaint, FocusedOutlineIsTwoPixelsInTheFocusColourAndTheCaretFollows) {
    Entry e = entry("20");
    e.focused = true;
    e.draw();
    EXPECT_EQ(canvas().pixel(70, 20), kFocus);
    EXPECT_EQ(count(kFocus, 70, 18, 71, 23), 2); // line width 2 across the top edge
    // The caret at 28 + 14, two pixels wide like the outline before it.
    EXPECT_EQ(caret_column(42), 13);
    EXPECT_EQ(caret_column(41) + caret_column(43), 13);
    EXPECT_EQ(count(kCaret, 44, 21, 119, 43), 0);
    e.caret = e.anchor = 0; // Home
    canvas().clear(kBackdrop);
    e.draw();
    EXPECT_EQ(caret_column(28), 13);
}

TEST_F(EntryPaint, SelectionFillShowsWhileFocusedOrNotHidden) {
    struct Case {
        const char* what;
        bool focused, hide;
        bool shown;
    } cases[] = {
        {"focused", true, false, true},
        {"focused and hiding", true, true, true},
        {"unfocused", false, false, true},
        {"unfocused and hiding", false, true, false},
    };
    for (const Case& c : cases) {
        canvas().clear(kBackdrop);
        Entry e = entry("abcdef");
        e.anchor = 1;
        e.caret = 4;
        e.focused = c.focused;
        e.hide_selection = c.hide;
        e.draw();
        // x 28 + 7 .. 28 + 28, rows 24..39.
        const int fill = count(kSelection, 35, 24, 56, 40);
        if (c.shown) {
            EXPECT_EQ(fill + count(kText, 35, 24, 56, 40), 21 * 16) << c.what;
            EXPECT_EQ(count(kSelection, 0, 0, kCanvasWidth, kCanvasHeight), fill) << c.what;
        } else {
            EXPECT_EQ(fill, 0) << c.what;
        }
    }
}

TEST_F(EntryPaint, PlaceholderOnlyWhileEmptyAlsoWhenFocusedOrDisabled) {
    Entry e = entry("");
    e.focused = true;
    e.draw();
    EXPECT_GT(count(kPlaceholder, 28, 21, 120, 43), 20);
    EXPECT_EQ(caret_column(28), 13);
    canvas().clear(kBackdrop);
    e.enabled = false;
    e.draw();
    EXPECT_GT(count(kPlaceholder, 28, 21, 120, 43), 20);
    canvas().clear(kBackdrop);
    e.set_text("x");
    e.draw();
    EXPECT_EQ(count(kPlaceholder, 0, 0, kCanvasWidth, kCanvasHeight), 0);
    canvas().clear(kBackdrop);
    e.set_text("");
    e.placeholder = "";
    e.draw();
    EXPECT_EQ(count(kPlaceholder, 0, 0, kCanvasWidth, kCanvasHeight), 0);
}

TEST_F(EntryPaint, DisabledFieldTextAndNoCaret) {
    Entry e = entry("20");
    e.focused = true;
    e.enabled = false;
    e.draw();
    EXPECT_EQ(canvas().pixel(60, 30), kDisabledFill);
    EXPECT_EQ(count(kText, 0, 0, kCanvasWidth, kCanvasHeight), 0);
    EXPECT_GT(count(kGrey, 28, 21, 42, 43), 10);
    EXPECT_EQ(caret_column(42), 0);
}

TEST_F(EntryPaint, PasswordDrawsStarsWhereTheBytesAre) {
    Entry masked = make<Entry>(20, 20, 100, 24);
    masked.password = true;
    masked.set_text("abc");
    masked.draw();
    Entry stars = make<Entry>(20, 60, 100, 24);
    stars.set_text("***");
    stars.draw();
    EXPECT_EQ(canvas().area(20, 20, 121, 45), canvas().area(20, 60, 121, 85));
    masked.reveal_password = true;
    masked.draw();
    EXPECT_NE(canvas().area(20, 20, 121, 45), canvas().area(20, 60, 121, 85));
}

TEST_F(EntryPaint, ScrolledTextDrawsOnlyBytesReachingInsideTheField) {
    Entry e = entry("0123456789abcdef"); // 112 pixels in 84 of room: scrolled by 28
    e.focused = true;
    ASSERT_EQ(e.scroll_x, 28);
    e.draw();
    // The caret stands at the room's right end, 112.
    EXPECT_EQ(caret_column(112), 13);
    // Byte 3 ends at 28 past the field's left plus 3 and is drawn; bytes 0..2 are not.
    EXPECT_EQ(count(kText, 0, 21, 21, 43), 0);
    EXPECT_GT(count(kText, 21, 21, 28, 43), 3);
}

TEST_F(EntryPaint, RightAlignedTextEndsAtThePadding) {
    Entry e = entry("20");
    e.align = 2;
    e.draw();
    // 84 of room, 14 used: text from 28 + 70 = 98 to 112.
    EXPECT_EQ(count(kText, 21, 21, 98, 43), 0);
    EXPECT_GT(count(kText, 98, 21, 112, 43), 10);
}

TEST_F(EntryPaint, StyledFocusedEntryStillDrawsCaretAndSelection) {
    use_theme("github-dark");
    Entry e = make<Entry>(20, 20, 140, 28);
    e.set_text("abcdef");
    e.focused = true;
    e.anchor = 0;
    e.caret = 3;
    e.draw();
    // Padding 14: selection from 34 to 55, caret at 55 in the theme's text colour.
    const Rgb selection = theme_color_or(kSlotSelection, {});
    EXPECT_GT(count(selection, 34, 24, 55, 44), 21 * 20 / 2);
    EXPECT_EQ(count(theme_color_or(kSlotText, {}), 55, 26, 56, 43), 43 - 26);
}

TEST_F(WidgetCanvas, TinyEntriesPaintNoStripes) {
    for (int size : {0, 1, 4, 7, 9}) {
        canvas().clear(kBackdrop);
        Entry e = make<Entry>(200, 200, size, size);
        e.set_text("abc");
        e.focused = true;
        e.anchor = 0; // a selection whose height (size - 8) may be negative
        e.draw();
        EXPECT_EQ(painted_outside(186, 186, 240, 225), 0) << size;
    }
}

} // namespace
