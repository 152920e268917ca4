// Drawing each widget class once, flat and styled, at the sizes the window uses, on a private
// Xvfb. Each draw is timed beside a floor measured in the same iteration: for a flat widget
// the same number of bare Xlib requests as the draw sends (counted with XNextRequest), for a
// styled one the bare XGetImage plus XPutImage of the boxes it has rasterised.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/box_image.h"
#include "draw/fonts.h"
#include "tests/support/gallery_styles.h"
#include "tests/support/xvfb.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/list_view.h"

namespace {

constexpr int kWidth = 960, kHeight = 680;

Display* display = nullptr;
Window window = 0;
GC gc = nullptr;
int screen = 0;

// One widget draw in one look, with what its floor replays.
struct Case {
    std::string name;
    const Theme* theme = nullptr; // null: flat
    std::function<void()> draw;
    // Styled boxes the draw rasterises, each grown by its image's margin (shadow and edge).
    std::vector<Rect> boxes;
    unsigned long requests = 0; // sent by one draw, measured before timing
};

void set_look(const Theme* theme) {
    current_theme = theme;
    rounded_style = RoundedStyle{};
    apply_rounded_style(theme);
}

unsigned long requests_of(const std::function<void()>& f) {
    XSync(display, False);
    const unsigned long before = XNextRequest(display);
    f();
    return XNextRequest(display) - before;
}

// `n` requests that Xlib cannot merge: a point and a one-pixel rectangle, alternately.
void bare_requests(unsigned long n) {
    for (unsigned long i = 0; i < n; ++i) {
        if (i % 2)
            XFillRectangle(display, window, gc, 950, 670, 1, 1);
        else
            XDrawPoint(display, window, gc, 951, 671);
    }
}

void image_floor(const std::vector<Rect>& boxes) {
    for (const Rect& r : boxes) {
        XImage* im = XGetImage(display, window, r.x, r.y, static_cast<unsigned>(r.w),
                               static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
        if (!im) continue;
        XPutImage(display, window, gc, im, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h));
        XDestroyImage(im);
    }
}

// A box of the window grown by the margin of a box image of this shadow strength.
Rect grown(int x, int y, int w, int h, double strength) {
    BoxKey key;
    key.shadow_offset = rounded_style.shadow_offset;
    key.shadow_blur = rounded_style.shadow_blur;
    key.shadow_strength = rounded_style.shadow_strength * strength;
    const int pad = box_pad(key);
    const int x0 = std::max(x - pad, 0), y0 = std::max(y - pad, 0);
    const int x1 = std::min(x + w + pad, kWidth), y1 = std::min(y + h + pad, kHeight);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

void BM_WidgetDraw(benchmark::State& state, std::size_t index) {
    Case& c = cases()[index];
    set_look(c.theme);
    using Clock = std::chrono::steady_clock;
    double draw = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.draw();
        XSync(display, False);
        const auto t1 = Clock::now();
        if (c.theme && !c.boxes.empty())
            image_floor(c.boxes);
        else
            bare_requests(c.requests);
        XSync(display, False);
        const auto t2 = Clock::now();
        draw += std::chrono::duration<double, std::micro>(t1 - t0).count();
        floor += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["draw_us"] = draw / n;
    state.counters["floor_us"] = floor / n;
    state.counters["ratio"] = floor > 0 ? draw / floor : 0;
    state.counters["requests"] = static_cast<double>(c.requests);
}

// The widgets of one look, built as the window builds them (theme slots as it sets them).
struct Widgets {
    FontRegistry fonts;
    std::vector<Label> labels;
    std::vector<Button> buttons;
    std::vector<CheckButton> checks;
    std::vector<Entry> entries;
};

void add_cases(Widgets& w, const Theme* theme) {
    set_look(theme);
    register_window_styles(w.fonts, display, screen);
    const char* look = theme ? "styled" : "flat";
    Label title(display, screen, window, gc, &w.fonts, 20, 12, 920, 26);
    title.selection_colour = theme_color_or(kSlotSurface, title.selection_colour);
    title.set_text("sluicemon -- interface queue/backlog monitor (drops, qdisc)");
    w.labels.push_back(title);
    Button refresh(display, screen, window, gc, &w.fonts, 295, 545, 120, 34);
    refresh.text = "Refresh";
    refresh.focused = true;
    w.buttons.push_back(refresh);
    CheckButton show_all(display, screen, window, gc, &w.fonts, 150, 545, 130, 34);
    show_all.box_colour = theme_color_or(kSlotSurface, show_all.box_colour);
    show_all.text = "Show all";
    show_all.focused = true;
    w.checks.push_back(show_all);
    Entry top(display, screen, window, gc, &w.fonts, 75, 545, 60, 34);
    top.background_colour = theme_color_or(kSlotSurface, top.background_colour);
    top.set_text("20");
    top.placeholder = "";
    top.focused = true;
    w.entries.push_back(top);

    Label& l = w.labels.back();
    Button& b = w.buttons.back();
    CheckButton& k = w.checks.back();
    Entry& e = w.entries.back();
    cases().push_back({std::string("Label/") + look, theme, [&l] { l.draw(); }, {}});
    cases().push_back({std::string("Button/") + look,
                       theme,
                       [&b] { b.draw(); },
                       {grown(295, 545, 120, 34, 1.0)}});
    // The check box is rasterised at 15 x 15 without a shadow: by = top + (34 - 15) / 2.
    cases().push_back({std::string("CheckButton/") + look,
                       theme,
                       [&k] { k.draw(); },
                       {grown(152, 554, 15, 15, 0.0)}});
    cases().push_back(
        {std::string("Entry/") + look, theme, [&e] { e.draw(); }, {grown(75, 545, 60, 34, 0.5)}});
}

// The graph and the list view as the window shows them after a sample: two 120-value series
// with a label for every value, and 20 interface rows under the eight columns.
struct Charts {
    std::vector<Graph> graphs;
    std::vector<ListView> lists;
};

void add_chart_cases(Charts& w, FontRegistry& fonts, const Theme* theme) {
    set_look(theme);
    const char* look = theme ? "styled" : "flat";
    Graph graph(display, screen, window, gc, &fonts, 20, 70, 920, 220);
    graph.background_colour = theme_color_or(kSlotBackground, graph.background_colour);
    graph.grid_colour = theme_color_or(kSlotBorder, graph.grid_colour);
    graph.axis_colour = theme_color_or(kSlotMuted, graph.axis_colour);
    graph.series.clear();
    std::vector<double> drops, softnet;
    std::vector<std::string> labels;
    for (int i = 0; i < 120; ++i) {
        drops.push_back(i % 17 < 4 ? 150.0 + 10.0 * (i % 5) : 0.0);
        softnet.push_back(20.0 + (i * 7 % 13));
        labels.push_back(std::to_string(i) + "s");
    }
    graph.add_line_series("drops/s", {200, 30, 30}, drops);
    graph.add_line_series("softnet/s", {30, 80, 200}, softnet);
    graph.x_labels = labels;
    w.graphs.push_back(graph);

    ListView list(display, screen, window, gc, &fonts, 20, 300, 920, 230);
    list.background_colour = theme_color_or(kSlotSurface, list.background_colour);
    list.selection_colour = theme_color_or(kSlotSelection, list.selection_colour);
    list.grid_colour = theme_color_or(kSlotBorder, list.grid_colour);
    list.disabled_colour = theme_color_or(kSlotText, list.disabled_colour);
    list.columns.clear();
    const std::pair<const char*, int> columns[] = {
        {"INTERFACE", 130}, {"TXQLEN", 80},      {"RX-DROP/s", 100},     {"TX-DROP/s", 100},
        {"RX-MISS/s", 100}, {"FIFO-ERR/s", 100}, {"QDISC-BACKLOG", 130}, {"QDISC-DROPS", 120}};
    for (const auto& [title, width] : columns)
        list.add_column(title, width);
    list.rows.clear();
    for (int i = 0; i < 20; ++i)
        list.rows.push_back({"veth" + std::to_string(i), "1000", std::to_string(i * 3) + ".0",
                             "0.0", "0.0", "0.0", std::to_string(i * 1000) + "b",
                             std::to_string(i * 17)});
    w.lists.push_back(list);

    Graph& g = w.graphs.back();
    ListView& v = w.lists.back();
    cases().push_back(
        {std::string("Graph/") + look, theme, [&g] { g.draw(); }, {grown(20, 70, 920, 220, 1.0)}});
    // The header panels are the list's styled boxes, 19 pixels high from top + 1.
    std::vector<Rect> headers;
    int x = 22;
    for (const auto& column : columns) {
        headers.push_back(grown(x, 301, column.second, 19, 1.0));
        x += column.second;
    }
    cases().push_back({std::string("ListView/") + look, theme, [&v] { v.draw(); }, headers});

    // Only the graph's two width-2 polylines, at the points a draw gives them: the server's
    // wide-line drawing, which no client-side work can shorten.
    if (theme) return;
    g.draw(); // settles the margin
    const Mapping map{g.plot(), g.view_start, g.slot_width(), g.compute_range()};
    static std::vector<std::vector<XPoint>> lines;
    for (const Series& series : g.series) {
        std::vector<XPoint> points;
        for (std::size_t i = 0; i < series.values.size(); ++i)
            points.push_back({static_cast<short>(map.x(static_cast<double>(i))),
                              static_cast<short>(map.y(series.values[i]))});
        lines.push_back(points);
    }
    cases().push_back({"GraphLinesOnly/flat",
                       nullptr,
                       [] {
                           XGCValues values{};
                           values.line_width = 2;
                           XChangeGC(display, gc, GCLineWidth, &values);
                           for (std::vector<XPoint>& points : lines)
                               XDrawLines(display, window, gc, points.data(),
                                          static_cast<int>(points.size()), CoordModeOrigin);
                           values.line_width = 1;
                           XChangeGC(display, gc, GCLineWidth, &values);
                       },
                       {}});
}

// Keeps each case's ratio per repetition for the summary printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::vector<double>> ratio, draw, floor;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            ratio[name].push_back(run.counters.at("ratio").value);
            draw[name].push_back(run.counters.at("draw_us").value);
            floor[name].push_back(run.counters.at("floor_us").value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    testsupport::Xvfb server;
    if (!server.ok()) {
        std::fprintf(stderr, "bench_widgets: Xvfb did not start\n");
        return 1;
    }
    display = XOpenDisplay(server.display().c_str());
    if (!display) {
        std::fprintf(stderr, "bench_widgets: cannot open %s\n", server.display().c_str());
        return 1;
    }
    screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0,
                                 0x404040);
    gc = DefaultGC(display, screen);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    XWindowEvent(display, window, ExposureMask, &event);

    // Each look's vectors hold one widget of each class, which its cases refer to.
    static Widgets flat, styled;
    add_cases(flat, nullptr);
    add_cases(styled, find_theme("github-dark"));
    static Charts flat_charts, styled_charts;
    add_chart_cases(flat_charts, flat.fonts, nullptr);
    add_chart_cases(styled_charts, styled.fonts, find_theme("github-dark"));

    for (std::size_t i = 0; i < cases().size(); ++i) {
        Case& c = cases()[i];
        set_look(c.theme);
        c.draw(); // colours, fonts, widths and box images cached from here on
        c.requests = requests_of(c.draw);
        const unsigned long n = c.requests;
        const unsigned long replayed = requests_of([n] { bare_requests(n); });
        if (replayed != n)
            std::fprintf(stderr, "bench_widgets: the floor of %s sends %lu requests, not %lu\n",
                         c.name.c_str(), replayed, n);
        benchmark::RegisterBenchmark(("BM_WidgetDraw/" + c.name).c_str(), BM_WidgetDraw, i)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nwidget draw / floor in the same iterations (median over repetitions):\n");
    for (const Case& c : cases()) {
        const std::string name = "BM_WidgetDraw/" + c.name + "/real_time";
        if (!reporter.ratio.count(name)) continue;
        std::printf("  %-20s %3lu requests  draw %8.2f us  floor %8.2f us (%s)  ratio %.2f\n",
                    c.name.c_str(), c.requests, median(reporter.draw[name]),
                    median(reporter.floor[name]),
                    c.theme && !c.boxes.empty() ? "XGetImage+XPutImage of its box"
                                                : "same number of bare requests",
                    median(reporter.ratio[name]));
    }
    XCloseDisplay(display);
    return 0;
}
