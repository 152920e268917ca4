// Where every widget of the window goes for a given window size and font: one pure function,
// so that every size can be checked without a display. The graph and the table share what the
// fixed lines leave, the table's columns widen to the table's width, and the controls stay on
// one row while they fit and wrap onto more rows when they do not.
#pragma once

#include <span>
#include <vector>

struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// What the layout needs of the text: the font's cell and the scale that every padding, gap and
// fixed size follows.
struct LayoutMetrics {
    int char_width = 7;   // the widest glyph's advance (the fonts are fixed-width)
    int line_height = 13; // ascent plus descent
    double scale = 1.0;
};

struct WindowLayout {
    Area title, status, stage, verdict, graph, list, top_label, top_entry, show_all, refresh, stop,
        example, summary;
    std::vector<int> column_widths; // the table's columns, left to right
    int header_height = 0;          // the table's heading row
    int header_lines = 1;           // the headings' lines: 1, or 2 with the titles broken
    int row_height = 0;             // one table row
    int scroll_bar_width = 0;       // kept free at the table's right for its scroll bar
    int control_rows = 0;           // rows the controls take
};

// What one table column must show whole: its title on one line, its title's longest part when
// the title is broken after its hyphens onto two lines, and its widest usual figure.
struct ColumnNeed {
    int title_chars = 0;
    int title_part_chars = 0;
    int figure_chars = 0;
};

// The need of a column titled `title` whose figures take up to `figure_chars` characters.
ColumnNeed column_need(const char* title, int figure_chars);

// The window's widgets at `width` x `height` for the table's `columns`. The headings stay on
// one line while every column's title fits, else they take two lines. Below the minimum size
// the layout is that of the minimum size, so a window held smaller by its manager cuts off at
// the right and the bottom rather than piling widgets onto one another.
WindowLayout layout_window(int width, int height, const LayoutMetrics& metrics,
                           std::span<const ColumnNeed> columns);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The smallest window in which everything shows whole: every column, every control (wrapped
// as they must at that width), the graph's plot and at least two table rows.
WindowSize minimum_window_size(const LayoutMetrics& metrics, std::span<const ColumnNeed> columns);

// The size the window starts with when none is asked for: 960 x 680 at scale 1, grown with the
// scale, never below the minimum.
WindowSize default_window_size(const LayoutMetrics& metrics, std::span<const ColumnNeed> columns);
