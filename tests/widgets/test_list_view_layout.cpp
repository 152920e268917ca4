// The list view's layout rules without a display: rows that fit, the row a press selects in
// each view style (never one that is not drawn), scrolling, key moves and the two-dot text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/list_view_layout.h"

namespace {

// A 400 x 230 list at (10, 20) with the default header and row heights.
ListGeometry report(int height = 230) {
    // Width is fixed at 400. The bottom edge is derived from the top, so `height` is exactly
    // bottom minus top. A height below the header is allowed here, and some cases depend on that.
    ListGeometry g;
    g.view_style = ViewStyle::Report;
    g.left = 10;
    g.top = 20;
    g.right = 410;
    g.bottom = 20 + height;
    return g;
}

// Starts from report(), so left 10, top 20 and the default row heights stay; only the style and
// the size differ. A negative width or height puts the right or bottom edge before its opposite,
// which the grid cases use on purpose.
ListGeometry styled(ViewStyle style, int width, int height) {
    ListGeometry g = report();
    g.view_style = style;
    g.right = g.left + width;
    g.bottom = g.top + height;
    return g;
}

// A linear measure makes every expected text checkable by hand without a font: "abcdef" is 6 x 7 =
// 42 pixels and ".." alone is 14.
int seven_per_byte(const std::string& s) {
    return 7 * static_cast<int>(s.size());
}

} // namespace

// row_pitch and visible_rows are checked on the same geometry, because the row count is the usable
// height divided by the pitch, rounded down. For the default report 230 - 20 - 4 = 206, and 206 /
// 18 gives 11 rows with 8 pixels left over. Those leftover pixels never show a partial row.
TEST(ListLayout, VisibleRowsPerStyle) {
    struct Case {
        ListGeometry g;
        int pitch, rows;
    };
    // A pitch of 0 cannot be a divisor, so the row count has to come out as 0 before any division
    // takes place.
    ListGeometry flat_rows = report();
    flat_rows.row_height = 0;
    // row_pitch hands a negative height back unchanged as -18 while visible_rows gives 0. Code
    // that divides by the pitch must therefore test for a positive value and not just for zero.
    ListGeometry negative_rows = report();
    negative_rows.row_height = -18;
    const std::vector<Case> cases = {
        {report(), 18, 11},                                  // (230 - 20 - 4) / 18
        {report(24), 18, 0},                                 // no room below the header
        {report(10), 18, 0},                                 // less than the header
        {styled(ViewStyle::CompactList, 200, 200), 20, 9},   // (200 - 4) / 20
        {styled(ViewStyle::TallList, 200, 200), 30, 6},      // (200 - 4) / 30
        {styled(ViewStyle::IconGrid, 200, 200), 0, 0},       // the grid has no rows
        {styled(static_cast<ViewStyle>(7), 200, 200), 0, 0}, // no such style
        {flat_rows, 0, 0},
        {negative_rows, -18, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(row_pitch(cases[i].g), cases[i].pitch) << "case " << i;
        EXPECT_EQ(visible_rows(cases[i].g), cases[i].rows) << "case " << i;
    }
}

// A cell is 78 pixels wide and 66 high after a 4-pixel margin. Width 300 gives (300 - 4) / 78 = 3
// columns, and height 150 gives (150 - 4) / 66 = 2 lines.
TEST(ListLayout, IconGridColumnsAndFullLines) {
    EXPECT_EQ(icon_columns(styled(ViewStyle::IconGrid, 300, 100)), 3);
    // 46 usable pixels hold no whole cell, yet the answer is 1, and it stays 1 for a negative
    // width. Columns never drop to 0 in these cases, so an item index can be divided by them.
    EXPECT_EQ(icon_columns(styled(ViewStyle::IconGrid, 50, 100)), 1);
    EXPECT_EQ(icon_columns(styled(ViewStyle::IconGrid, -50, 100)), 1);
    // Lines have no such minimum: 69 - 4 = 65 is one pixel short of a cell and gives 0, while 70
    // gives exactly one line.
    EXPECT_EQ(icon_lines(styled(ViewStyle::IconGrid, 300, 69)), 0);
    EXPECT_EQ(icon_lines(styled(ViewStyle::IconGrid, 300, 70)), 1);
    EXPECT_EQ(icon_lines(styled(ViewStyle::IconGrid, 300, 150)), 2);
    EXPECT_EQ(icon_lines(styled(ViewStyle::IconGrid, 300, -10)), 0);
}

// hit_row turns a point into a slot on screen, adds top_row and returns the row's index in the
// whole table, or -1. The slot has to lie within the rows that fit, and the resulting index within
// the rows that exist.
TEST(ListLayout, PressSelectsOnlyADrawnRow) {
    struct Case {
        const char* what;
        ListGeometry g;
        int x, y;
        int64_t top_row, rows, expected;
    };
    // With no row height a y position cannot be divided into slots, so a press in the middle of
    // the list must select nothing.
    ListGeometry no_pitch = report();
    no_pitch.row_height = 0;
    // Report rows start at top + header + 2 = 42, 18 apart; 11 fit, the last ending at 240.
    const std::vector<Case> cases = {
        {"header", report(), 50, 39, 0, 6, -1},
        {"header's lower edge", report(), 50, 40, 0, 6, 0},
        {"first row", report(), 50, 42, 0, 6, 0},
        {"second row", report(), 50, 60, 0, 6, 1},
        {"last row", report(), 50, 42 + 5 * 18, 0, 6, 5},
        {"below the last row", report(), 50, 42 + 6 * 18, 0, 6, -1},
        {"scrolled", report(), 50, 42, 2, 6, 2},
        {"last full row", report(), 50, 239, 0, 30, 10},
        {"strip under the last full row", report(), 50, 245, 0, 30, -1},
        {"bottom edge", report(), 50, 250, 0, 30, -1},
        {"negative top_row", report(), 50, 80, -1, 6, -1},
        {"no row height", no_pitch, 50, 80, 0, 6, -1},
        {"no rows", report(), 50, 42, 0, 0, -1},
        {"compact", styled(ViewStyle::CompactList, 200, 200), 20, 20 + 2 + 2 * 20, 0, 6, 2},
        {"compact strip", styled(ViewStyle::CompactList, 200, 199), 20, 20 + 2 + 9 * 20 + 5, 0, 30,
         -1},
        {"tall", styled(ViewStyle::TallList, 200, 200), 20, 20 + 2 + 30 + 29, 1, 6, 2},
        {"grid cell 2", styled(ViewStyle::IconGrid, 300, 150), 10 + 4 + 2 * 78, 24, 0, 6, 2},
        {"grid second line", styled(ViewStyle::IconGrid, 300, 150), 12, 20 + 4 + 66, 0, 6, 3},
        {"grid right of the columns", styled(ViewStyle::IconGrid, 300, 150), 10 + 4 + 3 * 78, 24, 0,
         6, -1},
        {"grid under the last full line", styled(ViewStyle::IconGrid, 300, 150), 12,
         20 + 4 + 2 * 66, 0, 9, -1},
        {"grid beyond the items", styled(ViewStyle::IconGrid, 300, 150), 12, 20 + 4 + 66, 0, 3, -1},
        {"no such style", styled(static_cast<ViewStyle>(7), 300, 150), 12, 30, 0, 6, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit_row(c.g, c.x, c.y, c.top_row, c.rows), c.expected) << c.what;
}

// The arguments are the selected row, the current top row and the number of visible rows. The top
// row moves only as far as needed: up to the selection itself, or down until the selection is the
// last visible row, 11 - 11 + 1 = 1.
TEST(ListLayout, ScrollingShowsTheSelection) {
    // Down from row 10 to 11 in a 230-pixel report (11 rows visible).
    EXPECT_EQ(scrolled_top_row(ViewStyle::Report, 11, 0, 11), 1);
    // Row 10 is already the last of rows 0 to 10, so nothing moves. One row further, the case
    // above, is the first that scrolls.
    EXPECT_EQ(scrolled_top_row(ViewStyle::Report, 10, 0, 11), 0);
    // The selection lies above the top row, so it becomes the top row.
    EXPECT_EQ(scrolled_top_row(ViewStyle::CompactList, 2, 5, 9), 2);
    // 40 - 6 + 1 = 35, which leaves row 40 at the bottom of rows 35 to 40.
    EXPECT_EQ(scrolled_top_row(ViewStyle::TallList, 40, 5, 6), 35);
    // A list with no room for a row still follows the selection, one row at a time.
    EXPECT_EQ(scrolled_top_row(ViewStyle::Report, 7, 0, 0), 7);
    EXPECT_EQ(scrolled_top_row(ViewStyle::Report, 7, 0, -3), 7);
    // The grid keeps its top row even though item 40 is out of view, and an unknown style does the
    // same.
    EXPECT_EQ(scrolled_top_row(ViewStyle::IconGrid, 40, 5, 6), 5);
    EXPECT_EQ(scrolled_top_row(static_cast<ViewStyle>(9), 40, 5, 6), 5);
}

// The new top row is top_row + delta, held between 0 and rows less the visible ones. With 20 rows
// and 11 visible the limit is 9, so 7 + 3 stops at 9. When 5 rows meet 11 visible the limit would
// be -6, and the result has to be 0. No room for a row counts as one visible row. The grid and an
// unknown style return top_row as given.
TEST(ListLayout, TheWheelScrollsWithinTheRows) {
    struct Case {
        const char* what;
        ViewStyle style;
        int64_t top_row, delta, rows;
        int visible;
        int64_t expected;
    };
    const Case cases[] = {
        {"down three", ViewStyle::Report, 0, 3, 20, 11, 3},
        {"down stops with the last row at the bottom", ViewStyle::Report, 7, 3, 20, 11, 9},
        {"up three", ViewStyle::Report, 9, -3, 20, 11, 6},
        {"up stops at the first row", ViewStyle::Report, 2, -3, 20, 11, 0},
        {"all rows fit: nothing to scroll", ViewStyle::Report, 0, 3, 5, 11, 0},
        {"a top row past the rows comes back", ViewStyle::Report, 30, 3, 20, 11, 9},
        {"a negative top row comes back", ViewStyle::Report, -4, -3, 20, 11, 0},
        {"no room for a row: one row at a time", ViewStyle::Report, 0, 3, 20, 0, 3},
        {"compact list", ViewStyle::CompactList, 1, 3, 20, 9, 4},
        {"the icon grid does not scroll", ViewStyle::IconGrid, 0, 3, 60, 6, 0},
        {"no such style", static_cast<ViewStyle>(9), 2, 3, 60, 6, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wheel_scrolled_top_row(c.style, c.top_row, c.delta, c.rows, c.visible),
                  c.expected)
            << c.what;
}

// The first flag chooses back or forward, the second a vertical or a sideways move. In a report
// both move by one row; in the grid a vertical move spans a whole line, here 3 items.
TEST(ListLayout, KeyMovesStayWithinTheRows) {
    const ListGeometry g = report();
    const ListGeometry grid = styled(ViewStyle::IconGrid, 300, 150); // 3 per line
    EXPECT_EQ(moved_selection(g, 0, 6, true, true), 0);
    EXPECT_EQ(moved_selection(g, 3, 6, true, false), 2);
    EXPECT_EQ(moved_selection(g, 5, 6, false, true), 5);
    EXPECT_EQ(moved_selection(g, 2, 6, false, false), 3);
    EXPECT_EQ(moved_selection(g, 40, 6, false, true), 5);  // beyond the rows
    EXPECT_EQ(moved_selection(g, -4, 6, true, true), 0);   // negative
    // Each move is limited only at the end it heads for: going forward is capped at the last row
    // but does not lift a negative index to 0. Going back from -4, the case above, does give 0.
    EXPECT_EQ(moved_selection(g, -4, 6, false, true), -3); // Down from -4 is still outside
    EXPECT_EQ(moved_selection(grid, 1, 6, false, true), 4);
    EXPECT_EQ(moved_selection(grid, 4, 6, true, true), 1);
    // 4 + 3 = 7 is past the end, so Down goes to the last item, 5, although that item lies on the
    // same line.
    EXPECT_EQ(moved_selection(grid, 4, 6, false, true), 5);
    EXPECT_EQ(moved_selection(grid, 1, 6, false, false), 2);
    // Adding a step to the largest 32-bit value, or subtracting one from the smallest, must not
    // wrap round to the other end of the list.
    EXPECT_EQ(moved_selection(g, INT32_MAX, 6, false, true), 5);
    EXPECT_EQ(moved_selection(g, INT32_MIN, 6, true, true), 0);
}

// The measure is passed in as a callable, so the rule works for any font. A text that fits comes
// back whole; otherwise the longest start that fits together with ".." is kept. In 41 pixels
// "abc.." takes 35 and one more byte would need 42.
TEST(ListLayout, TwoDotFitting) {
    struct Case {
        std::string text;
        int room;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abcdef", 42, "abcdef"}, // fits exactly
        {"abcdef", 41, "abc.."},  // "abcd.." is 42
        {"abcdef", 35, "abc.."},
        {"abcdef", 21, "a.."},
        {"abcdef", 20, ".."}, // not one byte fits
        {"abcdef", 3, ".."},  // ".." alone even where it is too wide
        {"", 5, ""},
        {"beta.png", kIconTextRoom, "beta.png"},
        {"abcdefghij", kIconTextRoom, "abcdefg.."}, // 63 fits, 70 does not
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_two_dots(c.text, c.room, seven_per_byte), c.expected)
            << c.text << " in " << c.room;
    // A cell loses 8 pixels of its column to the space around the text. Of a 15-pixel column 7
    // remain, less than the 14 that ".." takes with the measure above.
    EXPECT_EQ(report_cell_room(130), 122);
    EXPECT_EQ(report_cell_room(15), 7); // shows nothing
}

// The list's rows are replaced by every sample: the selection follows its interface by name
// and the scroll stays where the user left it, within the new rows.
TEST(ListLayout, PositionCarriedAcrossNewRows) {
    using Rows = std::vector<std::vector<std::string>>;
    const Rows abc = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    Rows many;
    // Twenty rows against 11 visible give a largest top row of 9, the scroll position most of the
    // cases below start from.
    for (int i = 0; i < 20; ++i)
        many.push_back({"if" + std::to_string(i)});
    // Reversing moves the selected "if19" from index 19 to index 0, which shows that the name is
    // followed and not the index.
    Rows many_reversed(many.rbegin(), many.rend());
    struct Case {
        const char* what;
        Rows old_rows;
        ListPosition old;
        Rows new_rows;
        ListPosition now;
    };
    // A ListPosition holds the selected row first and the top row second. The two are carried
    // separately: after the reversal the selection is row 0 while the scroll stays at 9, so the
    // selected row may be out of view. With 15 rows left the top row is cut to 15 - 11 = 4. A
    // vanished name gives -1, but an index that named nothing, from an empty table or a row
    // without cells, is kept as it was.
    const std::vector<Case> cases = {
        {"same rows", abc, {1, 0}, abc, {1, 0}},
        {"re-ranked", abc, {2, 0}, {{"c"}, {"a"}, {"b"}}, {0, 0}},
        {"left the table", abc, {1, 0}, {{"a"}, {"c"}}, {-1, 0}},
        {"table emptied", abc, {0, 0}, {}, {-1, 0}},
        {"nothing was listed yet", {}, {0, 0}, abc, {0, 0}},
        {"cleared stays cleared", abc, {-1, 0}, abc, {-1, 0}},
        {"a row without cells names nothing", {{}, {"b"}}, {0, 0}, abc, {0, 0}},
        {"scroll kept", many, {15, 9}, many, {15, 9}},
        {"scroll kept when the selection moves", many, {19, 9}, many_reversed, {0, 9}},
        {"scroll within a shorter table",
         many,
         {12, 9},
         Rows(many.begin(), many.begin() + 15),
         {12, 4}},
        {"fewer rows than fit", many, {3, 9}, abc, {-1, 0}},
        {"negative scroll", abc, {0, -5}, abc, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(carried_position(c.old_rows, c.old, c.new_rows, 11), c.now) << c.what;
}

// The selection and the top row both move by one page, the visible row count or at least 1, and
// each is held to its own range. With 24 rows and 11 visible, {13, 11} would become {24, 22} and
// is held to {23, 13}. A selection of -1 stays -1 for every key, and then only the rows shown
// move.
TEST(ListPaging, PagingKeysMoveTheSelectionOrTheRowsShown) {
    struct Case {
        const char* name;
        ListPosition at;
        PageKey key;
        int64_t rows;
        int visible;
        ListPosition want;
    };
    const Case cases[] = {
        {"Page Down moves the selection and the rows by a page",
         {2, 0},
         PageKey::PageDown,
         24,
         11,
         {13, 11}},
        {"Page Down stops at the last row", {13, 11}, PageKey::PageDown, 24, 11, {23, 13}},
        {"Page Up from the end", {23, 13}, PageKey::PageUp, 24, 11, {12, 2}},
        {"Page Up stops at the first row", {5, 2}, PageKey::PageUp, 24, 11, {0, 0}},
        {"Home", {17, 13}, PageKey::Home, 24, 11, {0, 0}},
        {"End", {3, 0}, PageKey::End, 24, 11, {23, 13}},
        {"a selection off the rows shown comes into them",
         {20, 0},
         PageKey::PageUp,
         24,
         11,
         {9, 0}},
        {"no selection: Page Down moves the rows only",
         {-1, 0},
         PageKey::PageDown,
         24,
         11,
         {-1, 11}},
        {"no selection: not past the last page", {-1, 11}, PageKey::PageDown, 24, 11, {-1, 13}},
        {"no selection: End", {-1, 0}, PageKey::End, 24, 11, {-1, 13}},
        {"no selection: Home", {-1, 9}, PageKey::Home, 24, 11, {-1, 0}},
        {"all rows shown: nothing to scroll", {1, 0}, PageKey::PageDown, 5, 11, {4, 0}},
        {"no rows", {-1, 3}, PageKey::End, 0, 11, {-1, 0}},
        {"no room for a row pages by one", {4, 4}, PageKey::PageDown, 10, 0, {5, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paged_position(c.at, c.key, c.rows, c.visible), c.want) << c.name;
}

// The thumb is an offset and a length. Its length is the visible share of the track, 100 x 10 / 20
// = 50, raised to `least` but never beyond the track. The offset spreads the remaining track over
// the possible top rows: (100 - 50) x 5 / 10 = 25. At the last top row the thumb ends exactly at
// the track's end, 90 + 10 = 100. When all rows fit, the length is 0.
TEST(ListPaging, TheThumbShowsWhereAndHowMuchOfTheTableIsShown) {
    struct Case {
        int track, least;
        int64_t top;
        int visible;
        int64_t rows;
        ScrollThumb want;
    };
    const Case cases[] = {
        {100, 10, 0, 10, 20, {0, 50}},     {100, 10, 10, 10, 20, {50, 50}},
        {100, 10, 5, 10, 20, {25, 50}},    {100, 10, 0, 1, 1000, {0, 10}},
        {100, 10, 999, 1, 1000, {90, 10}}, {100, 10, 0, 10, 10, {0, 0}},
        {5, 10, 0, 1, 100, {0, 5}},        {0, 10, 0, 1, 100, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scroll_thumb(c.track, c.least, c.top, c.visible, c.rows), c.want)
            << c.track << " " << c.top << " " << c.rows;
}

TEST(ListHeader, TheHeadingUnderThePointer) {
    ListGeometry g;
    g.left = 20;
    g.top = 300;
    g.right = 940;
    g.bottom = 530;
    // Columns start 2 pixels inside the left edge, at x 22, so they cover 22 to 151, 152 to 231
    // and 232 to 331. Each right end belongs to the next column.
    const std::vector<int> widths = {130, 80, 100};
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        {22, 305, 0},   {151, 319, 0}, {152, 305, 1},
        {231, 305, 1},  {232, 300, 2}, {332, 305, -1}, // right of the last column
        {100, 320, -1},                                // the first row, not the header
        {100, 299, -1},                                // above the list
        {21, 305, -1},                                 // the border
    };
    for (const Case& c : cases)
        EXPECT_EQ(header_column(g, widths, c.x, c.y), c.expected) << c.x << "," << c.y;
    // The same point would give column 0 in the report; the compact list has no header, so the
    // heading lookup must depend on the style.
    g.view_style = ViewStyle::CompactList;
    EXPECT_EQ(header_column(g, widths, 100, 305), -1);
}

// Rows known by keys of their own: the selection follows the key, whatever the row's name.
TEST(ListLayout, PositionCarriedByKey) {
    using Keys = std::vector<std::string>;
    // Passing plain strings instead of rows of cells picks the overload that compares whole keys.
    // In the first case "#3" moves from index 1 to index 0 and takes the selection along.
    struct Case {
        const char* what;
        Keys old_keys;
        ListPosition old;
        Keys new_keys;
        ListPosition now;
    } const cases[] = {
        {"renamed, same key, re-ranked", {"#2", "#3", "#4"}, {1, 0}, {"#3", "#2", "#4"}, {0, 0}},
        {"the key gone", {"#2", "#3"}, {1, 0}, {"#2", "#5"}, {-1, 0}},
        {"nothing was listed yet", {}, {0, 0}, {"#2"}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(carried_position(c.old_keys, c.old, c.new_keys, 11), c.now) << c.what;
}
