// The list view's layout rules. Positions are worked out in 64 bits so that no geometry or
// index a caller sets can overflow.
#include "widgets/list_view_layout.h"

#include <algorithm>

#include "draw/fonts.h"

// Works out from plain numbers where rows lie, which row a point hits, how far the list scrolls
// and how text is shortened. row_pitch() and visible_rows() serve the report and the two lists,
// icon_columns() and icon_lines() the icon grid, and hit_row() builds on both pairs. The painters
// must keep to the same offsets, 2 pixels above the first row and 4 before the first icon cell, or
// a press would select another row than the one seen.
int row_pitch(const ListGeometry& g) {
    switch (g.view_style) {
    case ViewStyle::Report:
        return g.row_height;
    case ViewStyle::CompactList:
        return 20;
    case ViewStyle::TallList:
        return 30;
    case ViewStyle::IconGrid:
        break;
    }
    return 0;
}

int visible_rows(const ListGeometry& g) {
    const int pitch = row_pitch(g);
    if (pitch <= 0) return 0;
    // A report 200 high with a header of 20 and a pitch of 18 has 176 pixels of room, so 9 rows.
    int64_t room = int64_t{g.bottom} - g.top - 4;
    if (g.view_style == ViewStyle::Report) room -= g.header_height;
    return room > 0 ? static_cast<int>(room / pitch) : 0;
}

int icon_columns(const ListGeometry& g) {
    return static_cast<int>(std::max<int64_t>(1, (int64_t{g.right} - g.left) / kIconCellWidth));
}

int icon_lines(const ListGeometry& g) {
    const int64_t room = int64_t{g.bottom} - g.top - 4 - kIconCellHeight;
    // A height of 200 leaves 130, so 130 / 66 + 1 = 2 lines. Negative room is tested apart, since
    // -1 / 66 + 1 would give 1.
    return room >= 0 ? static_cast<int>(room / kIconCellHeight + 1) : 0;
}

int64_t hit_row(const ListGeometry& g, int x, int y, int64_t top_row, int64_t row_count) {
    int64_t row = -1;
    if (g.view_style == ViewStyle::IconGrid) {
        const int64_t columns = icon_columns(g);
        const int64_t column = (int64_t{x} - g.left - 4) / kIconCellWidth;
        const int64_t line = (int64_t{y} - g.top - 4) / kIconCellHeight;
        // Without the column test, a press right of the last cell would select the first cell of
        // the next line.
        if (column < columns && line < icon_lines(g)) row = columns * line + column;
    } else {
        const int pitch = row_pitch(g);
        if (pitch <= 0 || top_row < 0) return -1;
        int64_t from = int64_t{g.top} + 2;
        if (g.view_style == ViewStyle::Report) {
            if (y < int64_t{g.top} + g.header_height) return -1; // the header
            from += g.header_height;
        }
        // With top 0, a header of 20 and a pitch of 18, y = 60 gives (60 - 22) / 18 = 2, the third
        // row shown.
        const int64_t i = (y - from) / pitch;
        if (i < visible_rows(g)) row = i + top_row; // else: the strip under the last full row
    }
    return row >= 0 && row < row_count ? row : -1;
}

int64_t scrolled_top_row(ViewStyle style, int64_t selected, int64_t top_row, int visible) {
    if (style != ViewStyle::CompactList && style != ViewStyle::TallList &&
        style != ViewStyle::Report)
        return top_row;
    const int64_t v = std::max(1, visible);
    // Scrolls no further than needed: a row above becomes the first shown, a row below the last,
    // and one in view changes nothing.
    if (selected < top_row) top_row = selected;
    if (selected >= top_row + v) top_row = selected - v + 1;
    return top_row;
}

namespace {

// The first cell of each row, the name a selection follows.
std::vector<std::string> first_cells(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const std::vector<std::string>& row : rows)
        keys.push_back(row.empty() ? std::string() : row.front());
    return keys;
}

} // namespace

ListPosition carried_position(const std::vector<std::vector<std::string>>& old_rows,
                              ListPosition old,
                              const std::vector<std::vector<std::string>>& new_rows, int visible) {
    // A row without cells names nothing: with no key to follow, its selection stays as it was.
    if (old.selected >= 0 && old.selected < static_cast<int64_t>(old_rows.size()) &&
        old_rows[static_cast<std::size_t>(old.selected)].empty())
        return carried_position(std::vector<std::string>{}, old, first_cells(new_rows), visible);
    return carried_position(first_cells(old_rows), old, first_cells(new_rows), visible);
}

ListPosition carried_position(const std::vector<std::string>& old_keys, ListPosition old,
                              const std::vector<std::string>& new_keys, int visible) {
    ListPosition now = old;
    if (old.selected >= 0 && old.selected < static_cast<int64_t>(old_keys.size())) {
        const std::string& key = old_keys[static_cast<std::size_t>(old.selected)];
        now.selected = -1;
        for (std::size_t r = 0; r < new_keys.size(); ++r) {
            if (new_keys[r] == key) {
                now.selected = static_cast<int64_t>(r);
                break;
            }
        }
    }
    const int64_t last_top =
        std::max<int64_t>(0, static_cast<int64_t>(new_keys.size()) - std::max(visible, 0));
    now.top_row = std::clamp<int64_t>(old.top_row, 0, last_top);
    return now;
}

int64_t wheel_scrolled_top_row(ViewStyle style, int64_t top_row, int64_t delta, int64_t row_count,
                               int visible) {
    if (style != ViewStyle::CompactList && style != ViewStyle::TallList &&
        style != ViewStyle::Report)
        return top_row;
    // With 20 rows and 9 visible the limit is 11, so scrolling by 3 from 10 stops at 11.
    const int64_t last_top = std::max<int64_t>(0, row_count - std::max(1, visible));
    return std::clamp(top_row + delta, int64_t{0}, last_top);
}

int64_t moved_selection(const ListGeometry& g, int64_t selected, int64_t row_count, bool backward,
                        bool vertical) {
    const int64_t step = g.view_style == ViewStyle::IconGrid && vertical ? icon_columns(g) : 1;
    if (backward) return std::max<int64_t>(0, selected - step);
    // A step past the end lands on the last row: Down from 7 among 10 icons, four a line, gives 9.
    // row_count must be at least 1, which key() ensures.
    return std::min(selected + step, row_count - 1);
}

std::string fit_two_dots(const std::string& text, int room,
                         const std::function<int(const std::string&)>& measure) {
    return shorten_to_fit(text, room, measure, "..", NarrowRoom::MarkAlone);
}

int report_cell_room(int column_width) {
    // Subtracting in 64 bits keeps a width near the lowest int from overflowing.
    return static_cast<int>(std::max<int64_t>(int64_t{column_width} - 8, INT32_MIN));
}

ListPosition paged_position(ListPosition at, PageKey key, int64_t row_count, int visible) {
    const int64_t page = std::max(1, visible);
    const int64_t last_top = std::max<int64_t>(0, row_count - page);
    if (row_count <= 0) return {at.selected, 0};
    if (at.selected < 0) {
        int64_t top = at.top_row;
        switch (key) {
        case PageKey::Home:
            top = 0;
            break;
        case PageKey::End:
            top = last_top;
            break;
        case PageKey::PageUp:
            top -= page;
            break;
        case PageKey::PageDown:
            top += page;
            break;
        }
        return {at.selected, std::clamp<int64_t>(top, 0, last_top)};
    }
    int64_t sel = at.selected;
    int64_t top = at.top_row;
    switch (key) {
    case PageKey::Home:
        sel = 0;
        break;
    case PageKey::End:
        sel = row_count - 1;
        break;
    case PageKey::PageUp:
        sel -= page;
        top -= page;
        break;
    case PageKey::PageDown:
        sel += page;
        top += page;
        break;
    }
    sel = std::clamp<int64_t>(sel, 0, row_count - 1);
    top = std::clamp<int64_t>(top, 0, last_top);
    // The selection stays among the rows shown.
    if (sel < top) top = sel;
    if (sel >= top + page) top = sel - page + 1;
    return {sel, std::clamp<int64_t>(top, 0, last_top)};
}

ScrollThumb scroll_thumb(int track, int least, int64_t top_row, int visible, int64_t row_count) {
    if (track <= 0 || visible <= 0 || row_count <= visible) return {};
    const double shown = static_cast<double>(visible) / static_cast<double>(row_count);
    const int length = std::clamp(static_cast<int>(track * shown), std::min(least, track), track);
    const int64_t last_top = row_count - visible;
    const double at = static_cast<double>(std::clamp<int64_t>(top_row, 0, last_top)) /
                      static_cast<double>(last_top);
    return {static_cast<int>((track - length) * at + 0.5), length};
}

int header_column(const ListGeometry& g, const std::vector<int>& widths, int x, int y) {
    if (g.view_style != ViewStyle::Report) return -1;
    if (y < g.top || y >= int64_t{g.top} + g.header_height || x < g.left || x >= g.right) return -1;
    int64_t from = int64_t{g.left} + 2;
    for (std::size_t j = 0; j < widths.size(); ++j) {
        const int64_t to = from + std::max(widths[j], 0);
        if (x >= from && x < to) return static_cast<int>(j);
        from = to;
    }
    return -1;
}
