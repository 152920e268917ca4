// Where the list view puts its rows and which row a press lands on, in each of its four view
// styles, its scrolling rule and its two-dot text shortening. No display is needed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ViewStyle : int32_t { IconGrid = 0, CompactList = 1, TallList = 2, Report = 3 };

// The list's geometry as the layout rules need it.
struct ListGeometry {
    ViewStyle view_style = ViewStyle::Report;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int header_height = 20;
    int row_height = 18;
};

// Icon grid cells.
constexpr int kIconCellWidth = 78;
constexpr int kIconCellHeight = 66;

// Row pitch: row_height for the report, 20 and 30 for the compact and tall lists, 0 for the icon
// grid and for any other style value.
int row_pitch(const ListGeometry& g);

// Rows that fit: (height - header_height - 4) / pitch for the report, (height - 4) / pitch for
// the two lists; 0 when the pitch is not positive (no rows are drawn then) or nothing fits.
int visible_rows(const ListGeometry& g);

// Icon grid cells per line: max(1, width / 78).
int icon_columns(const ListGeometry& g);

// Full lines of icon cells that fit: a line is drawn only when its cell ends at or above bottom.
int icon_lines(const ListGeometry& g);

// The row a press at (x, y) selects, or -1. Only a row that is drawn can be hit: nothing on the
// report header, below the last full row, beyond the rows, or while top_row is negative.
int64_t hit_row(const ListGeometry& g, int x, int y, int64_t top_row, int64_t row_count);

// top_row after scrolling so that `selected` is shown among `visible` rows (taken as at least
// 1); unchanged for the icon grid and any other style value.
int64_t scrolled_top_row(ViewStyle style, int64_t selected, int64_t top_row, int visible);

// The selected row and the first row shown.
struct ListPosition {
    int64_t selected = 0;
    int64_t top_row = 0;
    friend bool operator==(const ListPosition&, const ListPosition&) = default;
};

// Where a list stands once `old_rows` are replaced by `new_rows`: the selection follows the
// name in its row's first cell and is cleared (-1) when no new row carries that name; a
// selection that named no row stays as it was. The first row shown stays, kept within 0 ..
// max(0, new row count - visible).
ListPosition carried_position(const std::vector<std::vector<std::string>>& old_rows,
                              ListPosition old,
                              const std::vector<std::vector<std::string>>& new_rows, int visible);

// The same with the rows known by keys of their own (one per row), which the selection follows
// instead of the first cell: a row whose name changed but whose key did not stays selected.
ListPosition carried_position(const std::vector<std::string>& old_keys, ListPosition old,
                              const std::vector<std::string>& new_keys, int visible);

// Rows one step of the pointer's wheel scrolls by.
constexpr int64_t kWheelRows = 3;

// top_row after the wheel scrolled by `delta` rows: within 0 .. row_count - visible (0 when all
// rows fit), so that the last row stays at the bottom; unchanged for the icon grid and any other
// style value.
int64_t wheel_scrolled_top_row(ViewStyle style, int64_t top_row, int64_t delta, int64_t row_count,
                               int visible);

// Selection after a Left/Up (-1) or Right/Down (+1) key: one row, or a line of cells for Up and
// Down in the icon grid, within 0 .. row_count - 1.
int64_t moved_selection(const ListGeometry& g, int64_t selected, int64_t row_count, bool backward,
                        bool vertical);

// `text`, or its longest prefix followed by ".." that is at most `room` pixels wide by
// `measure` (".." alone when not even one byte fits).
std::string fit_two_dots(const std::string& text, int room,
                         const std::function<int(const std::string&)>& measure);

// A report cell's room: the column's width - 8; a room of 7 pixels or less shows no text.
int report_cell_room(int column_width);
constexpr int kIconTextRoom = 68;

// The keys that move the report by a page or to an end.
enum class PageKey { Home, End, PageUp, PageDown };

// Where the report stands after a paging key, with `visible` rows shown of `row_count`. With a
// selection it moves (to the first or last row, or by `visible` rows) and stays shown; without
// one (-1) only the rows shown move. The first row shown stays within 0 .. row_count - visible.
ListPosition paged_position(ListPosition at, PageKey key, int64_t row_count, int visible);

// The scroll bar's thumb within a track of `track` pixels: its offset from the track's start
// and its length (never shorter than `least`, nor longer than the track). Zero length when
// every row is shown.
struct ScrollThumb {
    int offset = 0;
    int length = 0;
    friend bool operator==(const ScrollThumb&, const ScrollThumb&) = default;
};
ScrollThumb scroll_thumb(int track, int least, int64_t top_row, int visible, int64_t row_count);

// The column whose report heading is at (x, y), or -1: only the report has headings, and only
// inside a column's span on the header row.
int header_column(const ListGeometry& g, const std::vector<int>& widths, int x, int y);
