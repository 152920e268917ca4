// Entry painting on a real server: field, focus outline, caret, selection, placeholder,
// disabled look, password stars, scrolled text and tiny sizes.
#include <algorithm>
#include <cstdlib>
#include <string>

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
    const int end = 28 + tw("20");
    EXPECT_GT(count(kText, 28, 21, end, 43), 10);
    EXPECT_EQ(count(kText, end, 21, 120, 43), 0);
    EXPECT_EQ(caret_column(end), 0); // no caret while not focused
}

TEST_F(EntryPaint, FocusedOutlineIsTwoPixelsInTheFocusColourAndTheCaretFollows) {
    Entry e = entry("20");
    e.focused = true;
    e.draw();
    EXPECT_EQ(canvas().pixel(70, 20), kFocus);
    EXPECT_EQ(count(kFocus, 70, 18, 71, 23), 2); // line width 2 across the top edge
    // The caret after "20", one pixel wide in the column left of the next glyph's cell.
    const int x = 28 + tw("20") - 1;
    EXPECT_EQ(caret_column(x), 13);
    EXPECT_EQ(caret_column(x + 1), 0); // nothing over the next glyph's cell
    EXPECT_EQ(count(kCaret, x + 1, 21, 119, 43), 0);
    e.caret = e.anchor = 0; // Home
    canvas().clear(kBackdrop);
    e.draw();
    EXPECT_EQ(caret_column(27), 13);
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
        // Under "bcd", rows 24..39.
        const int x0 = 28 + tw("a"), x1 = 28 + tw("abcd");
        const int fill = count(kSelection, x0, 24, x1, 40);
        if (c.shown) {
            EXPECT_EQ(fill + count(kText, x0, 24, x1, 40), (x1 - x0) * 16) << c.what;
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
    EXPECT_EQ(caret_column(27), 13);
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
    EXPECT_GT(count(kGrey, 28, 21, 28 + tw("20"), 43), 10);
    EXPECT_EQ(caret_column(28 + tw("20") - 1), 0);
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
    const std::string text = "0123456789abcdef";
    Entry e = entry(text.c_str()); // wider than the 84 pixels of room
    e.focused = true;
    ASSERT_EQ(e.scroll_x, tw(text) - 84);
    e.draw();
    // The caret stands at the room's right end, 112, in the column before it.
    EXPECT_EQ(caret_column(111), 13);
    // The first byte drawn is the first whose right end lies beyond left + 3; none before it.
    std::size_t first = 0;
    while (28 + tw(text.substr(0, first + 1)) - e.scroll_x <= 23)
        ++first;
    ASSERT_GT(first, 0u);
    const int x = 28 + tw(text.substr(0, first)) - e.scroll_x;
    EXPECT_EQ(count(kText, 0, 21, x, 43), 0);
    EXPECT_GT(count(kText, x, 21, x + tw(text.substr(first, 1)), 43), 3);
}

TEST_F(EntryPaint, RightAlignedTextEndsAtThePadding) {
    Entry e = entry("20");
    e.align = 2;
    e.draw();
    // 84 pixels of room: the text ends at 112.
    const int x = 112 - tw("20");
    EXPECT_EQ(count(kText, 21, 21, x, 43), 0);
    EXPECT_GT(count(kText, x, 21, 112, 43), 10);
}

TEST_F(EntryPaint, StyledFocusedEntryStillDrawsCaretAndSelection) {
    use_theme("github-dark");
    Entry e = make<Entry>(20, 20, 140, 28);
    e.set_text("abcdef");
    e.focused = true;
    e.anchor = 0;
    e.caret = 3;
    e.draw();
    // Padding 14: selection under "abc" from 34, caret after it in the theme's text colour.
    const Rgb selection = theme_color_or(kSlotSelection, {});
    const int x = 34 + tw("abc");
    EXPECT_GT(count(selection, 34, 24, x, 44), (x - 34) * 20 / 2);
    EXPECT_EQ(count(theme_color_or(kSlotText, {}), x - 1, 26, x, 43), 43 - 26);
}

TEST_F(EntryPaint, DraggedSelectionOfAScrolledTextStaysInsideTheField) {
    // The window's entry size: nine digits do not fit in its 44 pixels of room. Dragging
    // across the whole text selects bytes that are scrolled out at one end.
    struct Case {
        const char* what;
        bool from_the_end; // press at the end and drag to the start, or the other way
    } cases[] = {
        {"dragged to the start", true},
        {"dragged to the end", false},
    };
    const std::string digits = "123456789";
    for (const Case& c : cases) {
        canvas().clear(kBackdrop);
        Entry e = make<Entry>(100, 100, 60, 24);
        e.focused = true;
        e.set_text(digits); // the caret at the end, scrolled
        if (!c.from_the_end) e.key(kKeyHome, "");
        ASSERT_TRUE(e.pointer_press(108 + e.prefix_width(e.caret) - e.scroll_x, 110, 1));
        e.pointer_motion(c.from_the_end ? 0 : kCanvasWidth - 1, 110);
        ASSERT_EQ(std::abs(e.caret - e.anchor), static_cast<int>(digits.size())) << c.what;
        e.draw();
        // The selected bytes run from 108 - scroll_x; bytes are drawn within 103..156.
        const int sel_x = 108 - e.scroll_x;
        const int x0 = std::max(sel_x, 103), x1 = std::min(sel_x + tw(digits), 157);
        ASSERT_LT(x0, x1) << c.what;
        const int inside = count(kSelection, x0, 104, x1, 120);
        EXPECT_EQ(inside + count(kText, x0, 104, x1, 120), (x1 - x0) * 16) << c.what;
        EXPECT_EQ(count(kSelection, 0, 0, kCanvasWidth, kCanvasHeight), inside) << c.what;
    }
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
