// The window's layout: fixed lines at the top and the bottom, the graph and the table sharing
// the rest, the controls in rows.
#include "app/layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The captions the controls show; their widths follow the font.
constexpr const char* kTopCaption = "Top:";
constexpr const char* kShowAllCaption = "Show all";
constexpr const char* kRefreshCaption = "Refresh";
constexpr const char* kStopCaption = "Stop";
constexpr const char* kExampleCaption = "Show example data";

// The rows the table shows at least, and the share of the free height the graph takes.
constexpr int kMinTableRows = 2;
constexpr double kGraphShare = 0.48;

// Sizes at scale 1, in pixels, as the metrics turn them into this window's.
struct Measures {
    int margin, top_margin, bottom_margin, line_gap, block_gap, control_gap, row_gap;
    int label_h, stage_h, verdict_h, control_h, column_pad, scroll_bar;
    int min_graph_h;
    int top_label_w, entry_w, check_w, refresh_w, stop_w, example_w, caption_gap;
    int cw;
};

int scaled(double v, double scale) {
    return std::max(1, static_cast<int>(std::lround(v * scale)));
}

int chars(const char* text) {
    return static_cast<int>(std::strlen(text));
}

Measures measures(const LayoutMetrics& m) {
    const double s = m.scale > 0 ? m.scale : 1.0;
    const int cw = std::max(1, m.char_width);
    const int line = std::max(1, m.line_height);
    Measures r{};
    r.cw = cw;
    r.margin = scaled(16, s);
    r.top_margin = scaled(10, s);
    r.bottom_margin = scaled(10, s);
    r.line_gap = scaled(2, s);
    r.block_gap = scaled(10, s);
    r.control_gap = scaled(15, s);
    r.row_gap = scaled(8, s);
    r.label_h = line + scaled(9, s);
    // The stage line, and the verdict's two lines (its advice is long).
    r.stage_h = line + scaled(5, s);
    r.verdict_h = 2 * (line + 2);
    r.control_h = line + scaled(21, s);
    r.column_pad = scaled(10, s);
    r.scroll_bar = scaled(10, s);
    r.min_graph_h = std::max(scaled(64, s), 5 * line);
    auto button = [&](const char* caption) {
        return std::max(scaled(90, s), chars(caption) * cw + 2 * scaled(20, s));
    };
    // The caption and the padding a label keeps on either side, which in the rounded look
    // grows with the font.
    r.top_label_w = chars(kTopCaption) * cw + line + scaled(4, s);
    r.entry_w = std::max(scaled(60, s), 4 * cw + 2 * scaled(10, s));
    // The box, the gap after it and the caption, with the caption's own margin.
    r.check_w = scaled(23, s) + chars(kShowAllCaption) * cw + scaled(10, s);
    r.refresh_w = button(kRefreshCaption);
    r.stop_w = button(kStopCaption);
    r.example_w = button(kExampleCaption);
    r.caption_gap = scaled(8, s);
    return r;
}

// The headings' row: its lines and room above and below them.
int header_height_of(const LayoutMetrics& m, int lines) {
    return lines * std::max(1, m.line_height) + scaled(7, m.scale > 0 ? m.scale : 1.0);
}

int row_height_of(const LayoutMetrics& m) {
    return std::max(1, m.line_height) + scaled(5, m.scale > 0 ? m.scale : 1.0);
}

int column_min(const Measures& r, const ColumnNeed& c, int lines) {
    const int title = lines == 1 ? c.title_chars : c.title_part_chars;
    return std::max(title, c.figure_chars) * r.cw + r.column_pad;
}

int columns_min(const Measures& r, std::span<const ColumnNeed> columns, int lines) {
    int sum = 0;
    for (const ColumnNeed& c : columns)
        sum += column_min(r, c, lines);
    return sum;
}

// The table's inner width beside the columns: its two-pixel frame on each side and the bar.
int table_extra(const Measures& r) {
    return 4 + r.scroll_bar;
}

// The controls in order, each group kept on one row (the caption "Top:" with its field).
struct ControlRun {
    Area* rects[2];
    int widths[2];
    int count;
};

// Places the controls from (x0, y0) in rows no wider than `room`; the rows taken.
int place_controls(WindowLayout& l, const Measures& r, int x0, int y0, int room) {
    ControlRun runs[] = {
        {{&l.top_label, &l.top_entry}, {r.top_label_w, r.entry_w}, 2},
        {{&l.show_all, nullptr}, {r.check_w, 0}, 1},
        {{&l.refresh, nullptr}, {r.refresh_w, 0}, 1},
        {{&l.stop, nullptr}, {r.stop_w, 0}, 1},
        {{&l.example, nullptr}, {r.example_w, 0}, 1},
    };
    int x = x0, y = y0, rows = 1;
    bool row_empty = true;
    for (ControlRun& run : runs) {
        int w = run.widths[0];
        if (run.count == 2) w += r.caption_gap + run.widths[1];
        if (!row_empty && x + r.control_gap + w > x0 + room) {
            x = x0;
            y += r.control_h + r.row_gap;
            ++rows;
            row_empty = true;
        }
        if (!row_empty) x += r.control_gap;
        for (int i = 0; i < run.count; ++i) {
            if (i > 0) x += r.caption_gap;
            *run.rects[i] = {x, y, run.widths[i], r.control_h};
            x += run.widths[i];
        }
        row_empty = false;
    }
    return rows;
}

int controls_height(const Measures& r, int rows) {
    return rows * r.control_h + (rows - 1) * r.row_gap;
}

int widest_control_run(const Measures& r) {
    return std::max(
        {r.top_label_w + r.caption_gap + r.entry_w, r.check_w, r.refresh_w, r.stop_w, r.example_w});
}

// The fixed heights above the graph and below the table, for `control_rows` rows of controls.
int fixed_height(const Measures& r, int control_rows) {
    const int above =
        r.top_margin + 2 * r.label_h + r.stage_h + r.verdict_h + r.line_gap + r.block_gap;
    const int below =
        r.block_gap + controls_height(r, control_rows) + r.block_gap + r.label_h + r.bottom_margin;
    return above + r.block_gap + below;
}

int min_table_height(const LayoutMetrics& m, int header_lines) {
    return header_height_of(m, header_lines) + kMinTableRows * row_height_of(m) + 4;
}

int min_width_of(const Measures& r, std::span<const ColumnNeed> columns) {
    return 2 * r.margin +
           std::max(columns_min(r, columns, 2) + table_extra(r), widest_control_run(r));
}

} // namespace

ColumnNeed column_need(const char* title, int figure_chars) {
    ColumnNeed need;
    need.title_chars = chars(title);
    need.figure_chars = figure_chars;
    // Broken after each hyphen; a title without one stays whole.
    int part = 0;
    for (const char* p = title; *p; ++p) {
        ++part;
        if (*p == '-') {
            need.title_part_chars = std::max(need.title_part_chars, part);
            part = 0;
        }
    }
    need.title_part_chars = std::max(need.title_part_chars, part);
    return need;
}

WindowLayout layout_window(int width, int height, const LayoutMetrics& metrics,
                           std::span<const ColumnNeed> columns) {
    const Measures r = measures(metrics);
    const WindowSize least = minimum_window_size(metrics, columns);
    width = std::max(width, least.width);
    height = std::max(height, least.height);

    WindowLayout l;
    const int inner = width - 2 * r.margin;
    l.row_height = row_height_of(metrics);
    l.scroll_bar_width = r.scroll_bar;

    int y = r.top_margin;
    l.title = {r.margin, y, inner, r.label_h};
    y += r.label_h + r.line_gap;
    l.status = {r.margin, y, inner, r.label_h};
    y += r.label_h;
    l.stage = {r.margin, y, inner, r.stage_h};
    y += r.stage_h;
    l.verdict = {r.margin, y, inner, r.verdict_h};
    y += r.verdict_h + r.block_gap;
    const int graph_top = y;

    // The controls and the summary from the bottom up.
    const int summary_top = height - r.bottom_margin - r.label_h;
    l.summary = {r.margin, summary_top, inner, r.label_h};
    WindowLayout probe;
    l.control_rows = place_controls(probe, r, r.margin, 0, inner);
    const int controls_top = summary_top - r.block_gap - controls_height(r, l.control_rows);
    place_controls(l, r, r.margin, controls_top, inner);

    // The graph and the table share what is left.
    const int table_room = inner - table_extra(r);
    l.header_lines = columns_min(r, columns, 1) <= table_room ? 1 : 2;
    l.header_height = header_height_of(metrics, l.header_lines);
    const int shared = controls_top - r.block_gap - graph_top - r.block_gap;
    const int least_table = min_table_height(metrics, l.header_lines);
    int graph_h = static_cast<int>(shared * kGraphShare);
    graph_h = std::clamp(graph_h, r.min_graph_h, std::max(r.min_graph_h, shared - least_table));
    l.graph = {r.margin, graph_top, inner, graph_h};
    l.list = {r.margin, graph_top + graph_h + r.block_gap, inner, shared - graph_h};

    // Columns at their least, the room left shared out evenly, the remainder to the first.
    l.column_widths.clear();
    int used = 0;
    for (const ColumnNeed& c : columns) {
        l.column_widths.push_back(column_min(r, c, l.header_lines));
        used += l.column_widths.back();
    }
    if (!l.column_widths.empty() && used < table_room) {
        const int n = static_cast<int>(l.column_widths.size());
        const int each = (table_room - used) / n;
        for (int& w : l.column_widths)
            w += each;
        l.column_widths.front() += table_room - used - each * n;
    }
    return l;
}

WindowSize minimum_window_size(const LayoutMetrics& metrics, std::span<const ColumnNeed> columns) {
    const Measures r = measures(metrics);
    const int width = min_width_of(r, columns);
    WindowLayout probe;
    const int rows = place_controls(probe, r, r.margin, 0, width - 2 * r.margin);
    const int header_lines =
        columns_min(r, columns, 1) <= width - 2 * r.margin - table_extra(r) ? 1 : 2;
    const int height =
        fixed_height(r, rows) + r.min_graph_h + min_table_height(metrics, header_lines);
    return {width, height};
}

WindowSize default_window_size(const LayoutMetrics& metrics, std::span<const ColumnNeed> columns) {
    const double s = metrics.scale > 0 ? metrics.scale : 1.0;
    const WindowSize least = minimum_window_size(metrics, columns);
    return {std::max(least.width, static_cast<int>(std::lround(960 * s))),
            std::max(least.height, static_cast<int>(std::lround(680 * s)))};
}
