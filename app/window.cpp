// The window's contents: styles, the eleven widgets, their callbacks, and the painting order.
#include "app/window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "app/actions.h"
#include "app/table_columns.h"
#include "app/view_loader.h"
#include "app/window_hints.h"
#include "common/text_scale.h"
#include "common/theme.h"
#include "common/theme_colours.h"
#include "draw/x_error_trap.h"
#include "draw/color_cache.h"
#include "draw/primitives.h"
#include "draw/rasterizer.h"
#include "draw/picture.h"
#include "stats/graph_lines.h"
#include "stats/monitor_view.h"
#include "stats/ranking.h"
#include "stats/report.h"
#include "stats/watch.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/list_view.h"

namespace {

// The styles' corner radius and line width at scale 1.
constexpr int kStyleRadius = 6;
constexpr int kStyleLineWidth = 1;

int scaled(const AppHandles& h, double v) {
    return std::max(1, static_cast<int>(std::lround(v * h.scale)));
}

// What each of the table's columns must show whole.
const std::vector<ColumnNeed>& column_needs() {
    static const std::vector<ColumnNeed> needs = table_column_needs();
    return needs;
}

// The refresh the graph and the list were last loaded from; they are loaded again only when
// a refresh has run since, so that a zoom, a pan or a selection outlives pointer motion.
// Until the first refresh the graph keeps its demonstration labels.
unsigned long loaded_refresh = 0;
// The run the table's position was last set for.
unsigned long loaded_list_reset = 0;
// The number of the oldest sample the graph held when it was last loaded.
long loaded_first_sample = 0;

template <typename W> W* make_widget(AppHandles& h, Area p) {
    return new W(h.display, h.screen, h.window, h.gc, &h.fonts, p.x, p.y, p.w, p.h);
}

void place(Widget* w, Area a) {
    if (!w) return;
    w->left = a.x;
    w->top = a.y;
    w->right = a.x + a.w;
    w->bottom = a.y + a.h;
}

Rgb theme_rgb(const AppHandles& h, int slot) {
    return theme_slot_rgb(*h.theme, slot);
}

// The one style every widget draws with (they keep an empty style name): the registry's
// first, so that its default index 0 finds it.
void add_styles(AppHandles& h) {
    FontRegistry& f = h.fonts;
    f.display = h.display;
    f.screen = h.screen;
    f.default_index = 0;
    // A theme's text as the table needs it, readable on every surface it is drawn on.
    const Rgb text = h.theme ? table_colours(*h.theme).text : Rgb{20, 20, 20};
    const int radius = scaled(h, kStyleRadius), line = scaled(h, kStyleLineWidth);
    f.add_style("default", theme_color_or(kSlotSurface, {225, 225, 225}),
                theme_color_or(kSlotBorder, {120, 120, 120}), h.theme ? text : Rgb{60, 60, 60},
                text, radius, line, h.font_name);
}

Label* make_label(AppHandles& h, Area p, const std::string& text) {
    Label* label = make_widget<Label>(h, p);
    if (h.theme) label->selection_colour = theme_rgb(h, kSlotSurface);
    label->set_text(text);
    return label;
}

Button* make_button(AppHandles& h, Area p, const char* caption, void (*action)()) {
    Button* button = make_widget<Button>(h, p);
    button->text = caption;
    button->on_click = action;
    return button;
}

void create_widgets(AppHandles& h, const WindowLayout& l) {
    h.title_label =
        make_label(h, l.title, "sluicemon -- interface queue/backlog monitor (drops, qdisc)");
    h.status_label = make_label(h, l.status, "starting live watch...");
    h.stage_label = make_label(h, l.stage, "");
    h.verdict_label = make_label(h, l.verdict, "");
    h.verdict_label->wrap = true;

    Graph* graph = h.rate_graph = make_widget<Graph>(h, l.graph);
    if (h.theme) {
        graph->background_colour = theme_rgb(h, kSlotBackground);
        graph->grid_colour = theme_rgb(h, kSlotBorder);
    }
    // The axes, the crosshair and the readout's frame stand out from the plot.
    graph->axis_colour = plot_mark_colour(h.theme);
    graph->series.clear();
    graph->view_start = 0;
    graph->view_count = 0;
    graph->auto_range = true;
    graph->title = kAllInterfaces;

    ListView* list = h.interface_list = make_widget<ListView>(h, l.list);
    if (h.theme) {
        list->background_colour = theme_rgb(h, kSlotSurface);
        list->selection_colour = selection_fill(*h.theme);
        list->grid_colour = theme_rgb(h, kSlotBorder);
        list->disabled_colour = theme_rgb(h, kSlotText);
    }
    list->columns.clear();
    for (int c = 0; c < kTableColumns; ++c)
        list->add_column(kTableTitles[c], c < static_cast<int>(l.column_widths.size())
                                              ? l.column_widths[static_cast<std::size_t>(c)]
                                              : 0);
    // Nothing is selected at start; a click on the selected row clears the selection.
    list->selected = -1;
    list->click_clears = true;
    list->on_select = [] { select_interface(); };
    list->on_heading = [](int column) {
        MonitorView& view = monitor_view();
        view.sort_column = order_after_click(view.sort_column, column);
        load_view_from_state();
    };

    h.top_label = make_label(h, l.top_label, "Top:");

    Entry* entry = h.top_entry = make_widget<Entry>(h, l.top_entry);
    if (h.theme) {
        entry->background_colour = theme_rgb(h, kSlotSurface);
        entry->selection_colour = selection_fill(*h.theme);
    }
    h.top_field = TopField{};
    int start = h.top_field.applied;
    std::string ignored;
    if (judge_top_text(monitor_view().top_text, start, ignored)) h.top_field.applied = start;
    h.top_field.text = top_text_of(h.top_field.applied);
    entry->set_text(h.top_field.text);
    entry->placeholder = "";
    entry->error_colour = error_mark_colour(h.theme);
    // Return applies the limit to the rows already shown, as "Show all" does.
    entry->on_activate = [] { apply_top_entry(); };

    CheckButton* check = h.show_all_check = make_widget<CheckButton>(h, l.show_all);
    if (h.theme) check->box_colour = theme_rgb(h, kSlotSurface);
    check->text = "Show all";
    // Before any callback is attached, so that nothing runs during construction.
    check->set_checked(monitor_view().show_all);
    check->on_toggled = [](bool checked) {
        monitor_view().show_all = checked;
        load_view_from_state();
        repaint_all();
    };

    h.refresh_button = make_button(h, l.refresh, "Refresh", &start_live_watch);
    h.stop_button = make_button(h, l.stop, "Stop", &stop_watch);
    h.example_button = make_button(h, l.example, "Show example data", &show_example_data);

    h.summary_label = make_label(h, l.summary, "");
}

// The graph's series, labels and view and the list's rows and selection, from the view.
void load_view_data(AppHandles& h, const MonitorView& view) {
    Graph& graph = *h.rate_graph;
    // A new run starts the graph with everything and the table at its top; a sample keeps the
    // zoom (following the newest or staying on its samples) and the user's place in the table.
    const bool new_run = loaded_list_reset != view.list_reset_count;
    const std::size_t old_len = graph.max_len();
    graph.series.clear();
    for (const ViewSeries& s : view.series)
        graph.add_line_series(s.name, s.colour, s.values);
    graph.x_labels = view.x_labels;
    graph.auto_range = view.graph_auto_range;
    graph.title = view.graph_title;
    const long removed = view.graph_first_sample - loaded_first_sample;
    ViewWindow shown{};
    if (!new_run && removed >= 0)
        shown = carried_view({graph.view_start, graph.view_count}, old_len, graph.max_len(),
                             static_cast<std::size_t>(removed));
    graph.view_start = shown.start;
    graph.view_count = shown.count;
    loaded_first_sample = view.graph_first_sample;

    ListView& list = *h.interface_list;
    if (new_run) {
        list.top_row = view.list_top_row;
        loaded_list_reset = view.list_reset_count;
    }
    const int most =
        std::max(0, static_cast<int>(view.list_rows.size()) - list.visible_row_count());
    list.top_row = std::clamp(list.top_row, 0, most);
    list.selected = view.list_selected;
    list.rows = view.list_rows;
    list.empty_lines = view.list_empty_lines;
    for (std::size_t c = 0; c < list.columns.size() && c < view.list_titles.size(); ++c)
        list.columns[c].title = view.list_titles[c];
}

void take_view(AppHandles& h) {
    const MonitorView& view = monitor_view();
    if (h.status_label) h.status_label->set_text(view.status_text);
    if (h.stage_label) h.stage_label->set_text(view.stage_text);
    if (h.verdict_label) h.verdict_label->set_text(view.verdict_text);
    if (h.summary_label)
        h.summary_label->set_text(h.top_field.refused
                                      ? h.top_field.refusal + "; the table keeps the top " +
                                            top_text_of(h.top_field.applied)
                                      : view.summary_text);
    if (!h.rate_graph || !h.interface_list) return;
    if (loaded_refresh == view.refresh_count) return;
    load_view_data(h, view);
    loaded_refresh = view.refresh_count;
}

// The drawable the widgets paint into during the present paint: the window's picture, or the
// window itself when there is none.
Drawable paint_target = 0;

void clear_area(const Widget* w, int reach_x, int reach_y) {
    if (!w) return;
    fill_background(paint_target, w->left - reach_x, w->top - reach_y, w->width() + 2 * reach_x,
                    w->height() + 2 * reach_y);
}

// How far a glyph the entry draws can stick out of its rectangle: the entry draws every byte
// that lies partly inside, whole.
int entry_glyph_reach(AppHandles& h) {
    const Style style = find_style(h.fonts, h.top_entry->style_name);
    return style.font ? style.font->max_bounds.width : 8;
}

// Brings back to the window background everything a repaint paints over that may differ
// from the last paint, before any widget paints, so that every blend sees what the first
// paint saw. Flat: the status, stage, verdict and summary lines, the entry with the glyphs it may
// draw past its edges, and the focus marks that paint no background of their own and can go away:
// the entry's two-pixel ring and the check box's outline, whose lines reach one pixel past the
// rectangle. Styled: also every styled widget with the reach of its soft edge and shadow;
// the reaches of neighbours overlap, so all are cleared before anything is painted.
void clear_changing_areas(AppHandles& h) {
    constexpr int kRingReach = 1;
    clear_area(h.status_label, 0, 0);
    clear_area(h.stage_label, 0, 0);
    clear_area(h.verdict_label, 0, 0);
    clear_area(h.summary_label, 0, 0);
    if (h.top_entry)
        clear_area(h.top_entry, std::max(entry_glyph_reach(h), kRingReach), kRingReach);
    clear_area(h.show_all_check, kRingReach, kRingReach);
    if (!rounding_enabled()) return;
    const int reach = styled_box_reach();
    const Widget* styled[] = {h.rate_graph,     h.interface_list, h.top_entry,     h.show_all_check,
                              h.refresh_button, h.stop_button,    h.example_button};
    for (const Widget* w : styled)
        clear_area(w, reach, reach);
}

// Points the window's drawing context, and with it every widget, at the drawable of the
// present paint.
void paint_into(AppHandles& h, Drawable target) {
    paint_target = target;
    if (h.canvas) h.canvas->drawable = target;
}

// Keeps the graph's part of the picture as this whole paint leaves it, without the crosshair:
// the pointer's motion over the graph puts it back and draws only the crosshair and the
// readout. The part is the graph's rectangle with its one-pixel frame, where a hover draw may
// paint.
void keep_plot(const Graph& g, Drawable target) {
    keep_part(target, g.left, g.top, g.width() + 1, g.height() + 1);
}

void paint_hover(Drawable target) {
    AppHandles& h = app_handles();
    paint_into(h, target);
    put_back_kept_part();
    h.rate_graph->draw_hover();
}

template <typename W> void draw(W* widget) {
    if (widget) widget->draw();
}

void set_utf8_property(Display* display, Window window, const char* name, const char* text) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, name, False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::char_traits<char>::length(text)));
}

// Format-32 property data goes to Xlib as longs, whatever their size.
void set_long_property(Display* display, Window window, const char* name, Atom type,
                       const std::vector<long>& values) {
    XChangeProperty(display, window, XInternAtom(display, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

} // namespace

void set_window_identity(Display* display, Window window, const WindowPlacement& placement) {
    std::string title = kWindowTitle; // Xlib takes the text as a char*
    char* titles[] = {title.data()};
    XTextProperty name{};
    XStringListToTextProperty(titles, 1, &name);

    XSizeHints* size = XAllocSizeHints();
    XWMHints* wm = XAllocWMHints();
    XClassHint* class_hint = XAllocClassHint();
    char res_name[] = "sluicemon";
    char res_class[] = "Sluicemon";
    if (size) {
        // The program chose the position (the options give only a size), and the window
        // manager is asked to keep it as a user's choice.
        size->flags = USPosition | PMinSize | (placement.size_given ? USSize : PSize);
        size->x = placement.x;
        size->y = placement.y;
        size->width = placement.width;
        size->height = placement.height;
        const WindowSize least = window_least_size();
        const SizeHints hints =
            window_size_hints(placement.width, placement.height, least.width, least.height);
        size->min_width = hints.min_width;
        size->min_height = hints.min_height;
    }
    if (wm) {
        wm->flags = InputHint | StateHint;
        wm->input = True;
        wm->initial_state = NormalState;
    }
    if (class_hint) {
        class_hint->res_name = res_name;
        class_hint->res_class = res_class;
    }
    // Also WM_CLIENT_MACHINE, from the host name, and WM_LOCALE_NAME.
    XSetWMProperties(display, window, name.value ? &name : nullptr, name.value ? &name : nullptr,
                     nullptr, 0, size, wm, class_hint);
    if (name.value) XFree(name.value);
    if (size) XFree(size);
    if (wm) XFree(wm);
    if (class_hint) XFree(class_hint);

    set_utf8_property(display, window, "_NET_WM_NAME", kWindowTitle);
    set_utf8_property(display, window, "_NET_WM_ICON_NAME", kWindowTitle);
    set_long_property(display, window, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(getpid())});
    offer_window_icon(display, window, window_icons());
    if (placement.fullscreen) {
        const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        set_long_property(display, window, "_NET_WM_STATE", XA_ATOM,
                          {static_cast<long>(fullscreen)});
    }
}

bool offer_window_icon(Display* display, Window window, std::span<const IconImage> icons) {
    const std::vector<unsigned long> data = net_wm_icon_data(icons);
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    XErrorTrap trap(display);
    XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    // The request's error, if any, has arrived once the round trip is over.
    XSync(display, False);
    return !trap.caught();
}

AppHandles& app_handles() {
    static AppHandles handles;
    return handles;
}

void choose_text_size(std::optional<double> scale_option) {
    AppHandles& h = app_handles();
    h.scale = scale_option ? *scale_option
                           : screen_scale(xft_dpi(XResourceManagerString(h.display)),
                                          DisplayWidth(h.display, h.screen),
                                          DisplayWidthMM(h.display, h.screen));
    h.font_name = choose_font(h.scale).name;
    h.metrics = LayoutMetrics{7, 13, h.scale};
    h.font_ascent = 11;
    if (XFontStruct* font = load_font_cached(h.display, h.font_name)) {
        h.metrics.char_width = std::max<int>(1, font->max_bounds.width);
        h.metrics.line_height = std::max(1, font->ascent + font->descent);
        h.font_ascent = font->ascent;
    }
}

WindowSize window_default_size() {
    return default_window_size(app_handles().metrics, column_needs());
}

WindowSize window_least_size() {
    return minimum_window_size(app_handles().metrics, column_needs());
}

void fit_window_contents(int width, int height) {
    AppHandles& h = app_handles();
    const WindowLayout l = layout_window(width, height, h.metrics, column_needs());
    place(h.title_label, l.title);
    place(h.status_label, l.status);
    place(h.stage_label, l.stage);
    place(h.verdict_label, l.verdict);
    place(h.rate_graph, l.graph);
    place(h.interface_list, l.list);
    place(h.top_label, l.top_label);
    place(h.top_entry, l.top_entry);
    place(h.show_all_check, l.show_all);
    place(h.refresh_button, l.refresh);
    place(h.stop_button, l.stop);
    place(h.example_button, l.example);
    place(h.summary_label, l.summary);
    if (ListView* list = h.interface_list) {
        for (std::size_t i = 0; i < list->columns.size() && i < l.column_widths.size(); ++i)
            list->columns[i].width = l.column_widths[i];
        list->header_height = l.header_height;
        list->row_height = l.row_height;
        list->scroll_bar_width = l.scroll_bar_width;
        // The rows shown stay within the rows there are for the new height.
        const ListPosition at = carried_position(list->rows, {list->selected, list->top_row},
                                                 list->rows, list->visible_row_count());
        list->top_row = static_cast<int32_t>(at.top_row);
        if (list->selected >= 0) list->ensure_visible();
    }
    if (h.show_all_check) h.show_all_check->box_size = std::max(15, h.metrics.line_height + 2);
    if (Graph* graph = h.rate_graph) {
        graph->min_margin = std::max(scaled(h, 56), 8 * h.metrics.char_width);
        graph->bottom_margin = h.metrics.line_height + scaled(h, 7);
        graph->top_inset = plot_top_inset(h.font_ascent);
        graph->sizes = graph_sizes(h.scale, h.font_ascent, h.metrics.line_height - h.font_ascent);
    }
}

void build_window_contents() {
    AppHandles& h = app_handles();
    h.theme = current_theme;
    loaded_refresh = 0;
    loaded_list_reset = monitor_view().list_reset_count;
    if (h.font_name.empty()) choose_text_size(std::nullopt);
    add_styles(h);
    XWindowAttributes attributes{};
    WindowSize size = window_default_size();
    if (XGetWindowAttributes(h.display, h.window, &attributes) && attributes.width > 0)
        size = {attributes.width, attributes.height};
    h.canvas = canvas_for(h.display, h.screen, h.window, h.gc, &h.fonts);
    create_widgets(h, layout_window(size.width, size.height, h.metrics, column_needs()));
    fit_window_contents(size.width, size.height);
    // The window's own background, as the entry chose it: what the picture starts with and
    // what a cleared area shows.
    set_repaint_target(h.display, h.window, &paint_window,
                       background_pixel(h.display, h.screen, h.theme));
    set_repaint_hook(&repaint_all);
}

void paint_window(Drawable target) {
    AppHandles& h = app_handles();
    paint_into(h, target);
    begin_box_layer();
    take_view(h);
    clear_changing_areas(h);
    draw(h.title_label);
    draw(h.status_label);
    draw(h.stage_label);
    draw(h.verdict_label);
    if (h.rate_graph) {
        h.rate_graph->draw_plot();
        keep_plot(*h.rate_graph, target);
        h.rate_graph->draw_hover();
    }
    draw(h.interface_list);
    draw(h.top_label);
    draw(h.top_entry);
    draw(h.show_all_check);
    draw(h.refresh_button);
    draw(h.stop_button);
    draw(h.example_button);
    draw(h.summary_label);
}

void repaint_graph_hover() {
    AppHandles& h = app_handles();
    if (!h.rate_graph || !repaint_kept_part(&paint_hover)) repaint_all();
}

void select_interface() {
    AppHandles& h = app_handles();
    MonitorView& view = monitor_view();
    const int row = h.interface_list ? h.interface_list->selected : -1;
    const bool listed = row >= 0;
    view.selected_key = listed && static_cast<std::size_t>(row) < view.list_row_keys.size()
                            ? view.list_row_keys[static_cast<std::size_t>(row)]
                            : std::string();
    load_view_from_state();
}

void entry_text_to_field() {
    AppHandles& h = app_handles();
    if (h.top_entry) edit_top_field(h.top_field, h.top_entry->text);
}

void apply_top_entry() {
    AppHandles& h = app_handles();
    if (!h.top_entry) return;
    edit_top_field(h.top_field, h.top_entry->text);
    const bool was_refused = h.top_field.refused;
    apply_top_field(h.top_field);
    if (!h.top_field.refused) {
        if (h.top_entry->text != h.top_field.text) h.top_entry->set_text(h.top_field.text);
        monitor_view().top_text = h.top_field.text;
        load_view_from_state();
    }
    // The field's mark and the summary line follow what was taken or refused.
    h.top_entry->refused = h.top_field.refused;
    if (was_refused || h.top_field.refused) request_repaint();
}

void release_window_contents() {
    AppHandles& h = app_handles();
    set_repaint_hook(nullptr);
    set_repaint_target(nullptr, 0, nullptr, 0);
    if (h.canvas) h.canvas->drawable = h.window;
    h.fonts.styles.clear();
    h.fonts.styles.shrink_to_fit();
    h.font_name.clear();
}
