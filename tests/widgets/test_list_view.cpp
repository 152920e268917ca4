// The list view's state without a display: construction, selection by pointer and keys,
// scrolling, focus and the on_select callback.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "widgets/list_view.h"

#include "common/rounded_style.h"
#include "common/theme.h"

#include "tests/widgets/flat_look.h"

namespace {

// A list without a display at (10, 20), 400 x 230 (11 report rows visible), its on_select calls
// counted.
class ListState : public ::testing::Test {
  protected:
    // The callback captures the fixture, not the list, so returning the list by value leaves it
    // valid; a list must not outlive the test that made it.
    ListView make(int w = 400, int h = 230) {
        ListView l(nullptr, 0, 0, nullptr, nullptr, 10, 20, w, h);
        l.on_select = [this] { ++selections; };
        return l;
    }

    // Replaces the rows directly and leaves selected and top_row as they were, so a test sets
    // those itself when it needs other values.
    static void fill_rows(ListView& l, int n) {
        l.rows.clear();
        for (int i = 0; i < n; ++i)
            l.rows.push_back({"row" + std::to_string(i)});
    }

    // Shared by all lists a test makes. GoogleTest builds a new fixture for each test, so the
    // count starts at 0.
    int selections = 0;

  private:
    widgettest::FlatLook flat_;
};

} // namespace

TEST_F(ListState, ConstructorHoldsTheDemonstration) {
    ListView l = make();
    EXPECT_EQ(l.class_name, "TListView");
    EXPECT_EQ(l.text, "TListView");
    EXPECT_EQ(l.view_style, ViewStyle::Report);
    ASSERT_EQ(l.columns.size(), 3u);
    EXPECT_EQ(l.columns[0].title, "Name");
    EXPECT_EQ(l.columns[0].width, 130);
    EXPECT_EQ(l.columns[1].title, "Size");
    EXPECT_EQ(l.columns[1].width, 70);
    EXPECT_EQ(l.columns[2].title, "Type");
    EXPECT_EQ(l.columns[2].width, 110);
    ASSERT_EQ(l.rows.size(), 6u);
    EXPECT_EQ(l.rows[0], (std::vector<std::string>{"alpha.txt", "12 KB", "Text file"}));
    EXPECT_EQ(l.rows[4], (std::vector<std::string>{"epsilon", "-", "Folder"}));
    EXPECT_EQ(l.rows[5], (std::vector<std::string>{"zeta.dat", "96 KB", "Data file"}));
    EXPECT_EQ(l.selected, 0);
    EXPECT_EQ(l.top_row, 0);
    EXPECT_EQ(l.header_height, 20);
    EXPECT_EQ(l.row_height, 18);
    EXPECT_EQ(l.background_colour, (Rgb{255, 255, 255}));
    EXPECT_EQ(l.selection_colour, (Rgb{180, 205, 240}));
    EXPECT_EQ(l.grid_colour, (Rgb{215, 215, 215}));
    EXPECT_EQ(l.disabled_colour, (Rgb{140, 140, 140}));

    // The theme is set before the second list is built, since its colours are checked straight
    // after construction. The selection colour is the one that stays at its flat value.
    current_theme = find_theme("github-light");
    ASSERT_NE(current_theme, nullptr);
    ListView themed = make();
    EXPECT_EQ(themed.background_colour, theme_slot_rgb(*current_theme, kSlotBackground));
    EXPECT_EQ(themed.selection_colour, (Rgb{180, 205, 240})); // whatever the theme
    EXPECT_EQ(themed.grid_colour, theme_slot_rgb(*current_theme, kSlotBorder));
    EXPECT_EQ(themed.disabled_colour, theme_slot_rgb(*current_theme, kSlotMuted));
    themed.add_column("INTERFACE", 130);
    EXPECT_EQ(themed.columns.back().title, "INTERFACE");
}

TEST_F(ListState, PressSelectsTheRowUnderThePointer) {
    ListView l = make();
    // Rows start at 20 + 20 + 2 = 42.
    ASSERT_TRUE(l.pointer_press(50, 42 + 2 * 18 + 3, 1));
    // The press is 39 pixels below the first row's top, and 39 / 18 gives row 2. It also gives the
    // list the focus, which key() requires.
    EXPECT_TRUE(l.focused);
    EXPECT_EQ(l.selected, 2);
    EXPECT_EQ(selections, 1);
    ASSERT_TRUE(l.pointer_press(50, 42 + 2 * 18 + 3, 1)); // already selected: called again
    EXPECT_EQ(selections, 2);

    // Taken, selection kept: the header, below the last row.
    for (int y : {25, 42 + 6 * 18 + 1, 249}) {
        EXPECT_TRUE(l.pointer_press(50, y, 1)) << y;
        EXPECT_EQ(l.selected, 2) << y;
    }
    EXPECT_EQ(selections, 2);

    // Not taken: another button, outside, hidden, disabled.
    ListView other = make();
    // A press at y 60 would choose row 1 if it were accepted, so a selection still at 0 shows that
    // each of these was refused.
    EXPECT_FALSE(other.pointer_press(50, 60, 3));
    EXPECT_FALSE(other.pointer_press(5, 60, 1));
    other.visible = false;
    EXPECT_FALSE(other.pointer_press(50, 60, 1));
    other.visible = true;
    other.enabled = false;
    EXPECT_FALSE(other.pointer_press(50, 60, 1));
    EXPECT_FALSE(other.focused);
    EXPECT_EQ(other.selected, 0);
}

TEST_F(ListState, PressSelectsNothingThatIsNotDrawn) {
    ListView l = make();
    fill_rows(l, 30);
    // The strip under the 11th (last full) row, which ends at 42 + 11 * 18 = 240.
    ASSERT_TRUE(l.pointer_press(50, 245, 1));
    // Dividing gives (245 - 42) / 18 = 11, a row that exists among the 30 but is not drawn, so the
    // press must not reach it.
    EXPECT_EQ(l.selected, 0);
    // A row height of 0 cannot be divided by. The press is still taken, but it selects nothing.
    l.row_height = 0;
    ASSERT_TRUE(l.pointer_press(50, 60, 1));
    EXPECT_EQ(l.selected, 0);
    l.row_height = 18;
    l.top_row = -1; // draws no rows
    ASSERT_TRUE(l.pointer_press(50, 60, 1));
    EXPECT_EQ(l.selected, 0);
    EXPECT_EQ(selections, 0);
    l.top_row = 5;
    ASSERT_TRUE(l.pointer_press(50, 60, 1));
    // y 60 is the second row on screen, and the top row is added to it: 5 + 1 = 6.
    EXPECT_EQ(l.selected, 6);
}

TEST_F(ListState, KeysMoveTheSelectionAndScroll) {
    ListView l = make();
    fill_rows(l, 30);
    EXPECT_FALSE(l.key(XK_Down)); // not focused
    l.focused = true;
    l.selected = 10;
    ASSERT_TRUE(l.key(XK_Down));
    EXPECT_EQ(l.selected, 11);
    EXPECT_EQ(l.top_row, 1);
    EXPECT_EQ(selections, 1);
    ASSERT_TRUE(l.key(XK_Up));
    ASSERT_TRUE(l.key(XK_Left));
    EXPECT_EQ(l.selected, 9);
    EXPECT_EQ(l.top_row, 1);
    l.selected = 0;
    ASSERT_TRUE(l.key(XK_Up)); // nothing moves, still reported
    EXPECT_EQ(l.selected, 0);
    EXPECT_EQ(l.top_row, 0);
    l.selected = 29;
    ASSERT_TRUE(l.key(XK_Right));
    EXPECT_EQ(l.selected, 29);
    EXPECT_EQ(l.top_row, 19);
    EXPECT_EQ(selections, 5);

    for (KeySym k : {XK_Return, XK_a})
        EXPECT_FALSE(l.key(k)) << k;
    EXPECT_EQ(selections, 5);

    // Paging: by the rows shown, and to the ends (the rules are the layout's).
    const int page = l.visible_row_count();
    l.selected = 0;
    l.top_row = 0;
    ASSERT_TRUE(l.key(XK_Page_Down));
    EXPECT_EQ(l.selected, page);
    EXPECT_EQ(l.top_row, page);
    ASSERT_TRUE(l.key(XK_End));
    EXPECT_EQ(l.selected, 29);
    EXPECT_EQ(l.top_row, 30 - page);
    ASSERT_TRUE(l.key(XK_Page_Up));
    EXPECT_EQ(l.selected, 29 - page);
    ASSERT_TRUE(l.key(XK_Home));
    EXPECT_EQ(l.selected, 0);
    EXPECT_EQ(l.top_row, 0);
    EXPECT_EQ(selections, 9);
    ASSERT_TRUE(l.key(XK_Home)); // nothing moves: taken, no selection reported
    EXPECT_EQ(selections, 9);

    l.enabled = false;
    EXPECT_FALSE(l.key(XK_Down));
    l.enabled = true;
    l.rows.clear();
    EXPECT_FALSE(l.key(XK_Down));
}

TEST_F(ListState, TheWheelScrollsThreeRowsAndLeavesFocusAndSelection) {
    ListView l = make();
    fill_rows(l, 20); // 11 visible: the top row goes from 0 to 9
    struct Step {
        int button;
        int32_t top_row;
    };
    // Button 5 scrolls down and button 4 up. At either end the top row stays at 9 or 0, but the
    // event still counts as taken.
    for (const Step s : {Step{5, 3}, Step{5, 6}, Step{5, 9}, Step{5, 9}, Step{4, 6}, Step{4, 3},
                         Step{4, 0}, Step{4, 0}}) {
        EXPECT_TRUE(l.pointer_press(100, 100, s.button));
        EXPECT_EQ(l.top_row, s.top_row);
    }
    EXPECT_FALSE(l.focused);
    EXPECT_EQ(l.selected, 0);
    EXPECT_EQ(selections, 0);

    // Only over the visible, enabled list.
    EXPECT_FALSE(l.pointer_press(500, 100, 5));
    l.enabled = false;
    EXPECT_FALSE(l.pointer_press(100, 100, 5));
    l.enabled = true;
    l.visible = false;
    EXPECT_FALSE(l.pointer_press(100, 100, 5));
    EXPECT_EQ(l.top_row, 0);
}

// The demonstration has six rows, so results are limited to 0 to 5: 40 moves to 41 and is cut to
// 5, -7 to -8 and is raised to 0. Adding one to INT32_MAX must not wrap to a negative number.
TEST_F(ListState, SelectionOutsideTheRows) {
    ListView l = make();
    l.focused = true;
    l.selected = 40;
    ASSERT_TRUE(l.key(XK_Down));
    EXPECT_EQ(l.selected, 5);
    l.selected = -7;
    ASSERT_TRUE(l.key(XK_Up));
    EXPECT_EQ(l.selected, 0);
    l.selected = INT32_MAX;
    ASSERT_TRUE(l.key(XK_Down));
    EXPECT_EQ(l.selected, 5);
}

TEST_F(ListState, IconGridMovesByLinesAndDoesNotScroll) {
    ListView l = make(300, 230); // 3 cells per line
    fill_rows(l, 9);
    l.view_style = ViewStyle::IconGrid;
    l.focused = true;
    // Down adds a line of three cells, 1 to 4, and Right adds one. From 5, Down gives 8; the next
    // would give 11 and is held at the last row, 8.
    l.selected = 1;
    ASSERT_TRUE(l.key(XK_Down));
    EXPECT_EQ(l.selected, 4);
    ASSERT_TRUE(l.key(XK_Right));
    EXPECT_EQ(l.selected, 5);
    ASSERT_TRUE(l.key(XK_Down));
    ASSERT_TRUE(l.key(XK_Down));
    EXPECT_EQ(l.selected, 8);
    EXPECT_EQ(l.top_row, 0);
    // A press in the second line, third cell.
    ASSERT_TRUE(l.pointer_press(10 + 4 + 2 * 78 + 5, 20 + 4 + 66 + 5, 1));
    EXPECT_EQ(l.selected, 5);
}

TEST_F(ListState, EnsureVisibleTakesAtLeastOneRow) {
    ListView tiny = make(400, 30); // no report row fits
    fill_rows(tiny, 10);
    tiny.selected = 6;
    tiny.ensure_visible();
    // Zero visible rows are treated as one, so the selected row itself becomes the top row.
    EXPECT_EQ(tiny.top_row, 6);

    ListView tall = make(400, 200);
    fill_rows(tall, 20);
    tall.view_style = ViewStyle::TallList; // (200 - 4) / 30 = 6 rows
    tall.selected = 10;
    tall.ensure_visible();
    // The last of six rows must be row 10, so the top is 10 - 6 + 1 = 5. A selection above the
    // top, such as 2 below, becomes the top row instead.
    EXPECT_EQ(tall.top_row, 5);
    tall.selected = 2;
    tall.ensure_visible();
    EXPECT_EQ(tall.top_row, 2);
    tall.view_style = ViewStyle::IconGrid;
    tall.selected = 19;
    tall.ensure_visible();
    // In the icon grid the call leaves top_row alone, even with the selection far beyond it.
    EXPECT_EQ(tall.top_row, 2);
}

// With a heading callback a press on the header names its column and selects nothing; with
// click_clears a press on the selected row clears the selection.
TEST_F(ListState, HeadingPressesAndAClickThatClears) {
    ListView l = make();
    fill_rows(l, 4);
    std::vector<int> headings;
    l.on_heading = [&headings](int column) { headings.push_back(column); };
    l.click_clears = true;
    l.selected = -1;
    struct Step {
        int x, y;
        int selected;
    };
    const Step steps[] = {
        {20, 25, -1},  // "Name" heading (column 0)
        {150, 25, -1}, // "Size"
        {20, 45, 0},   // row 0 selects it
        {20, 63, 1},   // row 1
        {20, 63, -1},  // row 1 again: cleared
        {20, 63, 1},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(l.pointer_press(s.x, s.y, 1));
        EXPECT_EQ(l.selected, s.selected) << s.x << "," << s.y;
    }
    EXPECT_EQ(headings, (std::vector<int>{0, 1}));
    EXPECT_EQ(selections, 4);
}
