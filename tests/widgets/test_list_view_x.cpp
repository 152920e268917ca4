// List view painting on a real server, read back: the report's header panels, titles, cells,
// selection fill and separators, two-dot cells, the disabled colour, the list and icon styles,
// and tiny or odd lists that must paint nothing wrapped.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/list_view.h"

#include "tests/widgets/text_probe.h"
#include "tests/widgets/widget_fixture.h"

namespace {

using namespace widgettest;

const Rgb kWhite{255, 255, 255};
const Rgb kSelection{180, 205, 240};
const Rgb kSeparator{215, 215, 215};
const Rgb kGrey{140, 140, 140};

// A 400 x 230 list at (10, 10): header 11 .. 30, rows from 32, 18 high.
class ListPaint : public WidgetCanvas {
  protected:
    ListView list() { return make<ListView>(10, 10, 400, 230); }
    static int row_top(int i) { return 10 + 20 + 2 + i * 18; }
    // Baseline of a report cell: row top + (18 + ascent - descent) / 2.
    int cell_baseline(int i) { return row_top(i) + (18 + font()->ascent - font()->descent) / 2; }
    std::string cell_miss(int x, int row, const std::string& text, Rgb colour = kText) {
        return text_miss(canvas(), font(), x + 5, cell_baseline(row), text, colour);
    }
};

TEST_F(ListPaint, ReportHeaderRowsSelectionAndSeparators) {
    ListView l = list();
    l.draw();
    // Header panels: fill inside, outline along the top, titles at column x + 5.
    const int column_x[] = {12, 142, 212};
    const char* titles[] = {"Name", "Size", "Type"};
    const int title_y = 10 + (20 + font()->ascent - font()->descent - 1) / 2 + 1;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(canvas().pixel(column_x[j] + 50, 20), kFill) << j;
        EXPECT_EQ(canvas().pixel(column_x[j] + 30, 11), kBorder) << j;
        EXPECT_EQ(text_miss(canvas(), font(), column_x[j] + 5, title_y, titles[j], kText), "") << j;
    }
    // Row 0 is selected from the start; the others lie on the background.
    EXPECT_EQ(canvas().pixel(12, row_top(0) + 1), kSelection);
    EXPECT_EQ(canvas().pixel(407, row_top(0) + 17), kSelection);
    EXPECT_EQ(canvas().pixel(408, row_top(0) + 1), kWhite);
    EXPECT_EQ(canvas().pixel(12, row_top(1) + 1), kWhite);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(canvas().pixel(300, row_top(i) + 18), kSeparator) << i;
        EXPECT_EQ(canvas().pixel(11, row_top(i) + 18), kWhite) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(cell_miss(column_x[j], i,
                                l.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]),
                      "")
                << i << "," << j;
    }
    // The probe tells texts apart.
    EXPECT_NE(cell_miss(column_x[0], 0, "beta.png"), "");
    // No separator under the rows that do not exist.
    EXPECT_EQ(canvas().pixel(300, row_top(6) + 18), kWhite);
    // The border, one pixel inside the right and bottom edges.
    EXPECT_EQ(canvas().pixel(10, 200), kBorder);
    EXPECT_EQ(canvas().pixel(409, 200), kBorder);
    EXPECT_EQ(canvas().pixel(200, 239), kBorder);
    EXPECT_EQ(painted_outside(10, 10, 410, 240), 0);

    l.selected = 3;
    l.draw();
    EXPECT_EQ(canvas().pixel(12, row_top(0) + 1), kWhite);
    EXPECT_EQ(canvas().pixel(12, row_top(3) + 1), kSelection);
}

TEST_F(ListPaint, CellsWiderThanTheirColumnEndInTwoDots) {
    ListView l = list();
    l.columns = {{"Name", 40}, {"Size", 15}, {"Type", 200}};
    l.rows = {{"alpha.txt", "12 KB", "Text file", "extra"}, {"ab"}};
    l.draw();
    // Room 32: "al.." is 28 pixels, "alp.." 35.
    const std::string fitted =
        fit_two_dots("alpha.txt", 32, [this](const std::string& s) { return tw(s); });
    ASSERT_EQ(fitted, "al..");
    EXPECT_EQ(cell_miss(12, 0, "al..", kText), "");
    // Nothing of it runs into the next column.
    EXPECT_EQ(count(kText, 12 + 5 + tw("al.."), row_top(0), 52, row_top(0) + 18), 0);
    // A column of 15 shows nothing; a row's cells beyond the columns are not drawn.
    EXPECT_EQ(count(kText, 52, row_top(0), 67, row_top(0) + 18), 0);
    EXPECT_EQ(cell_miss(67, 0, "Text file"), "");
    EXPECT_EQ(count(kText, 267, row_top(0), 409, row_top(0) + 18), 0);
    // A row with fewer cells leaves the other columns empty.
    EXPECT_EQ(cell_miss(12, 1, "ab"), "");
    EXPECT_EQ(count(kText, 52, row_top(1), 409, row_top(1) + 18), 0);
}

TEST_F(ListPaint, DisabledTextTakesTheDisabledColour) {
    ListView l = list();
    l.enabled = false;
    l.draw();
    EXPECT_EQ(count(kText, 10, 10, 410, 240), 0);
    EXPECT_EQ(cell_miss(12, 2, "gamma.cpp", kGrey), "");
    l.disabled_colour = {250, 0, 0};
    l.draw();
    EXPECT_EQ(cell_miss(12, 2, "gamma.cpp", {250, 0, 0}), "");
}

TEST_F(ListPaint, ScrolledRowsStartAtTopRow) {
    ListView l = list();
    l.top_row = 2;
    l.selected = 3;
    l.draw();
    EXPECT_EQ(cell_miss(12, 0, "gamma.cpp"), "");
    EXPECT_EQ(canvas().pixel(12, row_top(1) + 1), kSelection);
    EXPECT_EQ(canvas().pixel(300, row_top(3) + 18), kSeparator);
    EXPECT_EQ(canvas().pixel(300, row_top(4) + 18), kWhite);

    canvas().clear(kBackdrop);
    l.top_row = -1;
    l.draw();
    EXPECT_EQ(count(kSelection, 10, 10, 410, 240), 0);
    EXPECT_EQ(count(kSeparator, 10, 10, 410, 240), 0);
}

TEST_F(ListPaint, SelectionOutsideTheRowsHighlightsNothing) {
    for (int selected : {6, 40, -1}) {
        canvas().clear(kBackdrop);
        ListView l = list();
        l.selected = selected;
        l.draw();
        EXPECT_EQ(count(kSelection, 0, 0, kCanvasWidth, kCanvasHeight), 0) << selected;
        EXPECT_EQ(cell_miss(12, 5, "zeta.dat"), "") << selected;
    }
}

TEST_F(ListPaint, CompactAndTallListsShowFirstCellsBesideIcons) {
    struct Case {
        ViewStyle style;
        int pitch, icon_y, icon, text_x;
    };
    for (const Case& c :
         {Case{ViewStyle::CompactList, 20, 3, 14, 26}, Case{ViewStyle::TallList, 30, 4, 22, 34}}) {
        canvas().clear(kBackdrop);
        ListView l = list();
        l.view_style = c.style;
        l.selected = 1;
        l.draw();
        for (int i = 0; i < 6; ++i) {
            const int y = 10 + 2 + i * c.pitch;
            const int baseline = y + (font()->ascent + c.pitch - font()->descent) / 2;
            EXPECT_EQ(text_miss(canvas(), font(), 10 + c.text_x, baseline,
                                l.rows[static_cast<std::size_t>(i)][0], kText),
                      "")
                << i;
            EXPECT_EQ(canvas().pixel(16 + c.icon / 2, y + c.icon_y + c.icon / 2), kFill) << i;
        }
        EXPECT_EQ(canvas().pixel(300, 12 + c.pitch + 1), kSelection);
        EXPECT_EQ(canvas().pixel(300, 12 + 1), kWhite);
        EXPECT_EQ(count(kSeparator, 10, 10, 410, 240), 0);
    }
}

TEST_F(ListPaint, IconGridCellsFitTheirCaptions) {
    ListView l = list(); // 400 wide: 5 cells per line; 230 high: 3 full lines
    l.view_style = ViewStyle::IconGrid;
    l.rows.push_back({"a-very-long-file-name.txt"});
    for (int i = 0; i < 10; ++i)
        l.rows.push_back({"n" + std::to_string(i)});
    l.selected = 6;
    l.draw();
    // Item 6: second line, second cell at (10 + 78 + 4, 10 + 66 + 4).
    EXPECT_EQ(canvas().pixel(93, 81), kSelection);
    EXPECT_EQ(canvas().pixel(92 + 37, 80 + 20), kFill); // its icon
    const std::string fitted = fit_two_dots("a-very-long-file-name.txt", 68,
                                            [this](const std::string& s) { return tw(s); });
    EXPECT_EQ(fitted.substr(fitted.size() - 2), "..");
    const int x = 92, y = 80;
    const int baseline = y + 40 + (22 + font()->ascent - font()->descent) / 2;
    EXPECT_EQ(text_miss(canvas(), font(), x + (74 - tw(fitted)) / 2, baseline, fitted, kText), "");
    // Items 15 and 16 would need a fourth line, which does not fit.
    EXPECT_EQ(count(kFill, 10, 10 + 3 * 66 + 4, 410, 240), 0);
}

TEST_F(ListPaint, TinyAndEmptyListsPaintOnlyTheirOwnPixels) {
    for (auto size : {std::pair{3, 3}, std::pair{1, 1}, std::pair{0, 0}, std::pair{-5, 20}}) {
        canvas().clear(kBackdrop);
        ListView l = make<ListView>(100, 100, size.first, size.second);
        for (ViewStyle style : {ViewStyle::Report, ViewStyle::CompactList, ViewStyle::TallList,
                                ViewStyle::IconGrid}) {
            l.view_style = style;
            l.draw();
        }
        // The header panels run past a list narrower than its columns; nothing else does.
        EXPECT_EQ(painted_outside(100, 100, 100 + std::max(0, size.first) + 2 + 310 + 1,
                                  100 + std::max(20, size.second) + 1),
                  0)
            << size.first;
        EXPECT_EQ(count(kSelection, 0, 0, kCanvasWidth, kCanvasHeight), 0) << size.first;
    }
    canvas().clear(kBackdrop);
    ListView empty = list();
    empty.rows.clear();
    empty.draw();
    EXPECT_EQ(count(kSelection, 10, 10, 410, 240), 0);
    EXPECT_EQ(count(kSeparator, 10, 10, 410, 240), 0);
    ListView flat_rows = list();
    flat_rows.row_height = 0;
    flat_rows.draw();
    EXPECT_EQ(count(kSelection, 10, 10, 410, 240), 0);
}

TEST_F(ListPaint, HiddenListPaintsNothing) {
    ListView l = list();
    l.visible = false;
    l.draw();
    EXPECT_EQ(painted_outside(0, 0, 0, 0), 0);
}

TEST_F(ListPaint, ThemedHeaderPanelsAreStyled) {
    use_theme("github-light");
    ListView l = list();
    l.draw();
    EXPECT_EQ(cell_miss(12, 1, "beta.png", find_style(*fonts(), "").text_rgb), "");
    EXPECT_EQ(canvas().pixel(12, row_top(0) + 1), kSelection);
}

} // namespace
