// ListView: items as rows of text cells with one selected item, in four view styles (a report
// with a header of titled columns, compact and tall lists, an icon grid), scrolled by the
// selection. The layout rules live in list_view_layout.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/rgb.h"
#include "widgets/list_view_layout.h"
#include "widgets/widget.h"

struct ListColumn {
    std::string title;
    int32_t width = 0; // pixels
};

struct ListView : Widget {
    ViewStyle view_style = ViewStyle::Report;
    std::vector<ListColumn> columns; // the report's header, left to right
    // The items; a row may have fewer or more cells than there are columns.
    std::vector<std::vector<std::string>> rows;
    int32_t selected = 0; // painted as selected whenever it indexes a drawn row
    int32_t top_row = 0;  // first row shown by the lists and the report
    int32_t header_height = 20;
    int32_t row_height = 18;
    // Kept free at the report's right edge for the scroll bar, drawn while rows are hidden.
    int32_t scroll_bar_width = 0;
    Rgb background_colour;               // the whole widget
    Rgb selection_colour{180, 205, 240}; // behind the selected row
    Rgb grid_colour;                     // the report's row separators
    Rgb disabled_colour;                 // text while not enabled
    Rgb focus_colour;                    // the focus ring
    std::function<void()> on_select;     // after the pointer or a key set `selected`
    // After a press on the heading of a column (the report only), with its index; while it is
    // empty a press on the header selects nothing and does nothing else.
    std::function<void(int column)> on_heading;
    // A press on the selected row clears the selection (-1) instead of selecting it again.
    bool click_clears = false;
    // Shown by the report in the places of its first rows while it has no rows.
    std::vector<std::string> empty_lines;

    // Starts with three demonstration columns and six rows.
    ListView(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
             int w, int h);

    void add_column(const std::string& title, int width);

    ListGeometry geometry() const;
    int visible_row_count() const { return visible_rows(geometry()); }
    // Scrolls top_row so that `selected` is shown (the lists and the report only).
    void ensure_visible();

    // Selects the row under the pointer; any accepted press is taken. The wheel (buttons 4 and
    // 5) over the visible, enabled list scrolls it by three rows.
    bool pointer_press(int x, int y, int button);
    // Left, Up, Right and Down move the selection while focused and enabled; in the report,
    // Home, End, Page Up and Page Down move it (or, with nothing selected, the rows shown) to
    // an end or by the rows shown.
    bool key(KeySym keysym);

    void draw();

  private:
    void draw_report(const Style& style, const Style& text_style, unsigned long selection,
                     unsigned long grid);
    void draw_list(const Style& style, const Style& text_style, unsigned long selection);
    void draw_icon_grid(const Style& style, const Style& text_style, unsigned long selection);
    void fill_selection(unsigned long selection, int x, int y, int w, int h);
    // The scroll bar at the report's right while rows are hidden: a track and its thumb.
    void draw_scroll_bar(const Style& style, unsigned long grid);
};
