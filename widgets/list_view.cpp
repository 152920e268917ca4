// The list view widget: drawing in its four view styles, selection by pointer and keys.
#include "widgets/list_view.h"

#include <algorithm>

#include "common/theme.h"
#include "draw/primitives.h"
#include "draw/rasterizer.h"
#include "widgets/keys.h"
#include "widgets/style_text.h"

namespace {

// Paints the list in the current view style and turns presses, wheel steps and keys into changes
// of selected and top_row. The arithmetic for hits, scrolling and moves is left to the layout
// functions, which work on the snapshot from geometry() and answer in 64 bits; to_int32 clamps
// those answers into the 32-bit fields. draw() paints the background and border, then hands the
// content to the painter for the style. The input methods paint nothing themselves, so a change
// shows at the next draw().
int32_t to_int32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Xlib carries coordinates in 16 bits, and the panel primitives add radii to the edges they
// are given and subtract them: header and column edges beyond that range are kept at its end.
int to_coord(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -32767, 32767));
}

// Rounds down for negative values too: -3 gives -2, where plain division would give -1.
int floor_half(int n) {
    return n >= 0 ? n / 2 : -((-n + 1) / 2);
}

// A title too wide for its column, broken after the hyphen that leaves the shorter longer
// line; the whole title and an empty second line when it has no hyphen.
std::pair<std::string, std::string> broken_title(const std::string& title) {
    std::size_t best = std::string::npos, best_longer = title.size();
    for (std::size_t i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != '-') continue;
        const std::size_t longer = std::max(i + 1, title.size() - i - 1);
        if (longer < best_longer) {
            best = i;
            best_longer = longer;
        }
    }
    if (best == std::string::npos) return {title, ""};
    return {title.substr(0, best + 1), title.substr(best + 1)};
}

} // namespace

ListView::ListView(Display* display_, int screen_, Window window_, GC gc_, FontRegistry* fonts_,
                   int x, int y, int w, int h)
    : Widget(display_, screen_, window_, gc_, fonts_, x, y, w, h, "TListView", "TListView"),
      background_colour(theme_color_or(kSlotBackground, {255, 255, 255})),
      grid_colour(theme_color_or(kSlotBorder, {215, 215, 215})),
      disabled_colour(theme_color_or(kSlotMuted, {140, 140, 140})),
      focus_colour(theme_color_or(kSlotAccent, {60, 120, 200})) {
    add_column("Name", 130);
    add_column("Size", 70);
    add_column("Type", 110);
    rows = {{"alpha.txt", "12 KB", "Text file"}, {"beta.png", "340 KB", "PNG image"},
            {"gamma.cpp", "8 KB", "C++ source"}, {"delta.zip", "1.2 MB", "Archive"},
            {"epsilon", "-", "Folder"},          {"zeta.dat", "96 KB", "Data file"}};
}

void ListView::add_column(const std::string& title, int width) {
    columns.push_back({title, width});
}

ListGeometry ListView::geometry() const {
    // The values are matched by position, so their order must follow the fields of ListGeometry.
    return {view_style, left, top, right, bottom, header_height, row_height};
}

// With five rows visible, top_row 0 and selected 7, top_row becomes 3 and the selection is the
// last row shown.
void ListView::ensure_visible() {
    top_row = to_int32(scrolled_top_row(view_style, selected, top_row, visible_row_count()));
}

bool ListView::pointer_press(int x, int y, int button) {
    if (button == kWheelUp || button == kWheelDown) {
        // The wheel scrolls and leaves the focus and the selection alone.
        if (!visible || !enabled || !contains(x, y)) return false;
        const int64_t delta = button == kWheelUp ? -kWheelRows : kWheelRows;
        top_row = to_int32(wheel_scrolled_top_row(
            view_style, top_row, delta, static_cast<int64_t>(rows.size()), visible_row_count()));
        return true;
    }
    if (!accepts_press(x, y, button)) return false;
    focused = true;
    if (on_heading) {
        std::vector<int> widths;
        widths.reserve(columns.size());
        for (const ListColumn& c : columns)
            widths.push_back(c.width);
        const int column = header_column(geometry(), widths, x, y);
        if (column >= 0) {
            notify(on_heading, column);
            return true;
        }
    }
    const int64_t row = hit_row(geometry(), x, y, top_row, static_cast<int64_t>(rows.size()));
    if (row >= 0) {
        selected = click_clears && row == selected ? -1 : to_int32(row);
        notify(on_select);
    }
    return true;
}

bool ListView::key(KeySym keysym) {
    if (!focused || !enabled || rows.empty()) return false;
    if (view_style == ViewStyle::Report) {
        PageKey page = PageKey::Home;
        bool paging = true;
        switch (keysym) {
        case kKeyHome:
            page = PageKey::Home;
            break;
        case kKeyEnd:
            page = PageKey::End;
            break;
        case kKeyPageUp:
            page = PageKey::PageUp;
            break;
        case kKeyPageDown:
            page = PageKey::PageDown;
            break;
        default:
            paging = false;
            break;
        }
        if (paging) {
            const ListPosition at = paged_position(
                {selected, top_row}, page, static_cast<int64_t>(rows.size()), visible_row_count());
            const bool moved = at.selected != selected;
            selected = to_int32(at.selected);
            top_row = to_int32(at.top_row);
            if (moved) notify(on_select);
            return true;
        }
    }
    bool backward = false;
    bool vertical = false;
    switch (keysym) {
    case kKeyLeft:
        backward = true;
        break;
    case kKeyUp:
        backward = true;
        vertical = true;
        break;
    case kKeyRight:
        break;
    case kKeyDown:
        vertical = true;
        break;
    default:
        return false;
    }
    selected = to_int32(moved_selection(geometry(), selected, static_cast<int64_t>(rows.size()),
                                        backward, vertical));
    ensure_visible();
    notify(on_select);
    return true;
}

void ListView::fill_selection(unsigned long selection, int x, int y, int w, int h) {
    canvas->set_colour(selection);
    fill_rect({x, y, w, h}); // a tiny list has nothing to fill, never a wrapped size
}

void ListView::draw_report(const Style& style, const Style& text_style, unsigned long selection,
                           unsigned long grid) {
    const int ascent = style.font ? style.font->ascent : 0;
    const int descent = style.font ? style.font->descent : 0;
    // Column edges, the header's bottom and the title baseline in 64 bits: widths and the
    // header height are the caller's and may sum past the int range.
    std::vector<int64_t> column_x;
    int64_t x = int64_t{left} + 2;
    for (const ListColumn& c : columns) {
        column_x.push_back(x);
        x += c.width;
    }
    const int header_bottom = to_coord(int64_t{top} + header_height);
    const int title_y =
        to_coord(int64_t{top} + (int64_t{header_height} + ascent - descent - 1) / 2 + 1);
    const TextMeasure measure = style_measure(text_style);
    // Titles wider than their column take two lines when the heading has room for them.
    const int line = ascent + descent;
    const bool two_lines = line > 0 && header_height >= 2 * line;
    for (std::size_t j = 0; j < columns.size(); ++j) {
        draw_panel(*canvas, style, to_coord(column_x[j]), top + 1,
                   to_coord(column_x[j] + columns[j].width), header_bottom);
        const std::string& title = columns[j].title;
        if (two_lines && measure(title) > report_cell_room(columns[j].width)) {
            const auto [first, second] = broken_title(title);
            const int first_y = title_y - line / 2;
            draw_style_text(*canvas, text_style, to_coord(column_x[j] + 5), first_y, first);
            draw_style_text(*canvas, text_style, to_coord(column_x[j] + 5), first_y + line, second);
        } else {
            draw_style_text(*canvas, text_style, to_coord(column_x[j] + 5), title_y, title);
        }
    }
    const int shown = visible_row_count();
    if (rows.empty() && text_style.font) {
        const int room = width() - 14;
        for (int i = 0; i < shown && i < static_cast<int>(empty_lines.size()); ++i) {
            const int64_t y = int64_t{top} + header_height + int64_t{i} * row_height + 2;
            draw_style_text(*canvas, text_style, left + 7,
                            to_coord(y + (row_height + ascent - descent) / 2),
                            fit_two_dots(empty_lines[static_cast<std::size_t>(i)], room, measure));
        }
    }
    if (top_row < 0) return;
    for (int i = 0; i < shown; ++i) {
        const int64_t r = int64_t{top_row} + i;
        if (r >= static_cast<int64_t>(rows.size())) break;
        const int y = to_int32(int64_t{top} + header_height + int64_t{i} * row_height + 2);
        if (r == selected) fill_selection(selection, left + 2, y, width() - 4, row_height);
        canvas->set_colour(grid);
        canvas->line(left + 2, y + row_height, right - 2, y + row_height);
        if (!text_style.font) continue;
        const std::vector<std::string>& cells = rows[static_cast<std::size_t>(r)];
        const int baseline = y + (row_height + ascent - descent) / 2;
        for (std::size_t j = 0; j < columns.size() && j < cells.size(); ++j) {
            const int room = report_cell_room(columns[j].width);
            if (room <= 7) continue;
            draw_style_text(*canvas, text_style, to_coord(column_x[j] + 5), baseline,
                            fit_two_dots(cells[j], room, measure));
        }
    }
}

void ListView::draw_scroll_bar(const Style& style, unsigned long grid) {
    if (scroll_bar_width <= 0 || view_style != ViewStyle::Report) return;
    const int shown = visible_row_count();
    const int64_t count = static_cast<int64_t>(rows.size());
    const int track_top = to_coord(int64_t{top} + header_height + 2);
    const int track = bottom - 2 - track_top;
    const ScrollThumb thumb = scroll_thumb(track, scroll_bar_width, top_row, shown, count);
    if (thumb.length <= 0) return;
    const int x = right - 2 - scroll_bar_width;
    canvas->set_colour(grid);
    fill_rect({x, track_top, scroll_bar_width, track});
    canvas->set_colour(style.text_pixel);
    const int inset = scroll_bar_width >= 6 ? 2 : 0;
    fill_rect({x + inset, track_top + thumb.offset, scroll_bar_width - 2 * inset, thumb.length});
}

void ListView::draw_list(const Style& style, const Style& text_style, unsigned long selection) {
    const ListGeometry g = geometry();
    const int pitch = row_pitch(g);
    const bool compact = view_style == ViewStyle::CompactList;
    const int icon = compact ? 14 : 22;
    const int icon_y = compact ? 3 : 4;
    const int text_x = left + (compact ? 26 : 34);
    const int ascent = style.font ? style.font->ascent : 0;
    const int descent = style.font ? style.font->descent : 0;
    if (top_row < 0) return;
    const int shown = visible_rows(g);
    for (int i = 0; i < shown; ++i) {
        const int64_t r = int64_t{top_row} + i;
        if (r >= static_cast<int64_t>(rows.size())) break;
        const int y = to_int32(int64_t{top} + 2 + int64_t{i} * pitch);
        if (r == selected) fill_selection(selection, left + 2, y, width() - 4, pitch);
        draw_panel(*canvas, style, left + 6, y + icon_y, left + 6 + icon, y + icon_y + icon);
        const std::vector<std::string>& cells = rows[static_cast<std::size_t>(r)];
        if (!cells.empty())
            draw_style_text(*canvas, text_style, text_x, y + (ascent + pitch - descent) / 2,
                            cells[0]);
    }
}

void ListView::draw_icon_grid(const Style& style, const Style& text_style,
                              unsigned long selection) {
    const ListGeometry g = geometry();
    const int per_line = icon_columns(g);
    const int ascent = style.font ? style.font->ascent : 0;
    const int descent = style.font ? style.font->descent : 0;
    const TextMeasure measure = style_measure(text_style);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const int64_t line = static_cast<int64_t>(n) / per_line;
        const int64_t cell_y = int64_t{top} + line * kIconCellHeight + 4;
        if (cell_y + kIconCellHeight > bottom) break;
        const int x = to_int32(
            int64_t{left} +
            static_cast<int64_t>(n % static_cast<std::size_t>(per_line)) * kIconCellWidth + 4);
        const int y = to_int32(cell_y);
        if (static_cast<int64_t>(n) == selected) fill_selection(selection, x, y, 74, 62);
        draw_panel(*canvas, style, x + 20, y + 3, x + 54, y + 37);
        if (rows[n].empty() || !text_style.font) continue;
        const std::string caption = fit_two_dots(rows[n][0], kIconTextRoom, measure);
        draw_style_text(*canvas, text_style, x + floor_half(74 - measure(caption)),
                        y + 40 + floor_half(22 + ascent - descent), caption);
    }
}

void ListView::draw() {
    if (!visible) return;
    const Style style = base_style();
    const unsigned long background = pixel(background_colour);
    const unsigned long selection = pixel(selection_colour);
    const unsigned long grid = pixel(grid_colour);
    const int w = width(), h = height();

    canvas->set_colour(background);
    fill_rect({left, top, w, h});
    canvas->set_colour(style.border_pixel);
    set_line_width(std::max(0, style.line_width));
    draw_rect({left, top, w - 1, h - 1});
    // The header's shaded boxes lie on this flat panel.
    note_flat_rect(left, top, w, h, background_colour, false);
    note_flat_rect(left, top, w - 1, h - 1, style.border_rgb, true);

    const Style text_style = style_for_draw(disabled_colour);
    switch (view_style) {
    case ViewStyle::Report:
        draw_report(style, text_style, selection, grid);
        draw_scroll_bar(text_style, grid);
        break;
    case ViewStyle::CompactList:
    case ViewStyle::TallList:
        draw_list(style, text_style, selection);
        break;
    case ViewStyle::IconGrid:
        draw_icon_grid(style, text_style, selection);
        break;
    }
    // Square, as the list's own border always is.
    if (shows_focus()) draw_focus_ring(focus_colour, false);
}
