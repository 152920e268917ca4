// The window's layout at many sizes and scales, without a display: everything inside the
// window and apart, the table's columns filling its width, the controls wrapping only when
// they must, and the minimum size the one at which all of it still shows.
#include "app/layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/table_columns.h"

namespace {

std::vector<ColumnNeed> needs(bool with_extra_column) {
    std::vector<ColumnNeed> out = table_column_needs();
    // A tenth rate column, as the table may grow.
    if (with_extra_column) out.push_back(column_need("SOCK-DROP/s", 8));
    return out;
}

struct Named {
    const char* name;
    Area r;
};

std::vector<Named> widgets(const WindowLayout& l) {
    return {{"stage", l.stage},         {"verdict", l.verdict},     {"title", l.title},
            {"status", l.status},       {"graph", l.graph},         {"list", l.list},
            {"top label", l.top_label}, {"top entry", l.top_entry}, {"show all", l.show_all},
            {"refresh", l.refresh},     {"stop", l.stop},           {"example", l.example},
            {"summary", l.summary}};
}

bool overlap(const Area& a, const Area& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The fonts of each scale, as the font choice gives them.
struct Screen {
    const char* name;
    LayoutMetrics metrics;
};
const Screen kScreens[] = {
    {"96 dpi, 7x13", {7, 13, 1.0}},
    {"120 dpi, 9x15", {9, 15, 1.25}},
    {"144 dpi, 9x18", {9, 18, 1.5}},
    {"192 dpi, 12x24", {12, 24, 2.0}},
};

void expect_sound(const WindowLayout& l, int width, int height, std::span<const ColumnNeed> cols,
                  const LayoutMetrics& m) {
    const std::vector<Named> all = widgets(l);
    for (const Named& w : all) {
        SCOPED_TRACE(w.name);
        EXPECT_GT(w.r.w, 0);
        EXPECT_GT(w.r.h, 0);
        EXPECT_GE(w.r.x, 0);
        EXPECT_GE(w.r.y, 0);
        EXPECT_LE(w.r.right(), width);
        EXPECT_LE(w.r.bottom(), height);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(overlap(all[i].r, all[j].r)) << all[i].name << " on " << all[j].name;
    // Every column shows what it must, and together they fill the table beside its bar.
    ASSERT_EQ(l.column_widths.size(), cols.size());
    int sum = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int chars =
            std::max(l.header_lines == 1 ? cols[i].title_chars : cols[i].title_part_chars,
                     cols[i].figure_chars);
        EXPECT_GE(l.column_widths[i], chars * m.char_width) << "column " << i;
        sum += l.column_widths[i];
    }
    EXPECT_EQ(sum, l.list.w - 4 - l.scroll_bar_width);
    // The table shows its heading and at least two rows; the graph has room for its plot.
    EXPECT_GE(l.list.h, l.header_height + 2 * l.row_height + 4);
    EXPECT_GE(l.graph.h, 5 * m.line_height);
    // The verdict's two lines.
    EXPECT_GE(l.verdict.h, 2 * m.line_height);
    EXPECT_GE(l.header_height, l.header_lines * m.line_height);
    EXPECT_GE(l.row_height, m.line_height);
    // The controls of one row share their top; the rows follow one another.
    EXPECT_EQ(l.top_label.y, l.top_entry.y);
    EXPECT_GE(l.summary.y, l.example.bottom());
    EXPECT_GE(l.top_label.y, l.list.bottom());
}

} // namespace

TEST(Layout, EverySizeAndScaleKeepsEveryWidgetInsideAndApart) {
    const WindowSize sizes[] = {{640, 400},   {700, 500},   {800, 600},   {960, 680},
                                {1280, 720},  {1600, 1000}, {1920, 1080}, {2560, 1440},
                                {3840, 2160}, {1000, 2000}, {3000, 500}};
    for (const bool extra : {false, true}) {
        const std::vector<ColumnNeed> cols = needs(extra);
        for (const Screen& s : kScreens) {
            const WindowSize least = minimum_window_size(s.metrics, cols);
            std::vector<WindowSize> all(std::begin(sizes), std::end(sizes));
            all.push_back(least);
            all.push_back({least.width + 1, least.height + 1});
            for (const WindowSize& size : all) {
                if (size.width < least.width || size.height < least.height) continue;
                SCOPED_TRACE(std::string(s.name) + (extra ? ", nine columns, " : ", ") +
                             std::to_string(size.width) + "x" + std::to_string(size.height));
                expect_sound(layout_window(size.width, size.height, s.metrics, cols), size.width,
                             size.height, cols, s.metrics);
            }
        }
    }
}

TEST(Layout, TheSmallestSizesTheManualAllowsShowEverythingAtScaleOne) {
    // The table's nine columns; a tenth would need a wider window.
    const WindowSize least = minimum_window_size(kScreens[0].metrics, needs(false));
    EXPECT_LE(least.width, 640);
    EXPECT_LE(least.height, 400);
    EXPECT_GT(minimum_window_size(kScreens[0].metrics, needs(true)).width, least.width);
}

TEST(Layout, TheMinimumGrowsWithTheScaleAndTheDefaultSizeWithIt) {
    const std::vector<ColumnNeed> cols = needs(false);
    const WindowSize one = minimum_window_size(kScreens[0].metrics, cols);
    const WindowSize two = minimum_window_size(kScreens[3].metrics, cols);
    EXPECT_GT(two.width, one.width * 3 / 2);
    EXPECT_GT(two.height, one.height * 3 / 2);
    const WindowSize d1 = default_window_size(kScreens[0].metrics, cols);
    const WindowSize d2 = default_window_size(kScreens[3].metrics, cols);
    EXPECT_EQ(d1.width, 960);
    EXPECT_EQ(d1.height, 680);
    EXPECT_EQ(d2.width, 1920);
    EXPECT_EQ(d2.height, 1360);
}

TEST(Layout, ControlsStayOnOneRowWhileTheyFitAndWrapWhenNot) {
    const std::vector<ColumnNeed> cols = needs(false);
    struct Case {
        int screen, width, rows;
    };
    const Case cases[] = {{0, 640, 1}, {0, 960, 1}, {3, 1920, 1}, {3, 3840, 1}};
    for (const Case& c : cases) {
        const LayoutMetrics& m = kScreens[c.screen].metrics;
        const WindowLayout l = layout_window(c.width, 2000, m, cols);
        EXPECT_EQ(l.control_rows, c.rows) << c.width;
        EXPECT_EQ(l.example.y, l.top_label.y) << c.width;
    }
    // At the least width of a table narrower than the controls' row the last control goes on
    // a row of its own below; at the nine columns' least width they share one row or wrap as
    // they fit. Nothing is wider than the window.
    const std::vector<ColumnNeed> narrow(cols.begin(), cols.end() - 1);
    for (const Screen& s : kScreens) {
        const WindowSize least = minimum_window_size(s.metrics, narrow);
        const WindowLayout l = layout_window(least.width, least.height, s.metrics, narrow);
        EXPECT_EQ(l.control_rows, 2) << s.name;
        EXPECT_GT(l.example.y, l.top_label.y) << s.name;
        EXPECT_LE(l.example.right(), least.width) << s.name;
        const WindowSize full = minimum_window_size(s.metrics, cols);
        const WindowLayout f = layout_window(full.width, full.height, s.metrics, cols);
        const WindowLayout wide = layout_window(4000, 2000, s.metrics, cols);
        const bool one_row = wide.example.right() + wide.top_label.x <= full.width;
        EXPECT_EQ(f.control_rows, one_row ? 1 : 2) << s.name;
        EXPECT_LE(f.example.right(), full.width) << s.name;
    }
}

TEST(Layout, TheGraphAndTheTableShareTheRoomTheWindowGives) {
    const std::vector<ColumnNeed> cols = needs(false);
    const LayoutMetrics& m = kScreens[0].metrics;
    const WindowLayout small = layout_window(960, 680, m, cols);
    const WindowLayout tall = layout_window(960, 1000, m, cols);
    const WindowLayout wide = layout_window(1600, 680, m, cols);
    EXPECT_GT(tall.graph.h, small.graph.h);
    EXPECT_GT(tall.list.h, small.list.h);
    EXPECT_GT(wide.list.w, small.list.w);
    EXPECT_GT(wide.column_widths[2], small.column_widths[2]);
    // The summary line keeps to the bottom of the window.
    EXPECT_EQ(tall.summary.bottom() - small.summary.bottom(), 320);
}

TEST(Layout, HeadingsTakeTwoLinesOnlyWhenTheirTitlesDoNotFitOnOne) {
    const std::vector<ColumnNeed> cols = needs(true);
    const LayoutMetrics& m = kScreens[0].metrics;
    EXPECT_EQ(layout_window(640, 400, m, cols).header_lines, 2);
    EXPECT_EQ(layout_window(1600, 1000, m, cols).header_lines, 1);
}

TEST(Layout, ATitleBreaksAfterItsHyphens) {
    struct Case {
        const char* title;
        int whole, part;
    };
    const Case cases[] = {{"QDISC-BACKLOG", 13, 7},
                          {"RX-DROP/s", 9, 6},
                          {"INTERFACE", 9, 9},
                          {"A-B-", 4, 2},
                          {"", 0, 0}};
    for (const Case& c : cases) {
        const ColumnNeed n = column_need(c.title, 0);
        EXPECT_EQ(n.title_chars, c.whole) << c.title;
        EXPECT_EQ(n.title_part_chars, c.part) << c.title;
    }
}

TEST(Layout, BelowTheMinimumTheLayoutIsThatOfTheMinimum) {
    const std::vector<ColumnNeed> cols = needs(false);
    const LayoutMetrics& m = kScreens[3].metrics;
    const WindowSize least = minimum_window_size(m, cols);
    const WindowLayout at = layout_window(least.width, least.height, m, cols);
    const WindowLayout below = layout_window(100, 50, m, cols);
    EXPECT_EQ(below.summary.y, at.summary.y);
    EXPECT_EQ(below.list.w, at.list.w);
}
