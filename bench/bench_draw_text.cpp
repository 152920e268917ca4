// Benchmarks of the colour and text-width caches on a private Xvfb: each cached call next to
// the bare Xlib call it replaces, with the server requests each one sends.
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "draw/color_cache.h"
#include "draw/fonts.h"
#include "tests/support/xvfb.h"

namespace {

Display* display = nullptr;
XFontStruct* font = nullptr;
const std::string kLabel = "Show example data";

// Server requests per iteration, as a benchmark counter.
void count_requests(benchmark::State& state, unsigned long before) {
    state.counters["requests"] = benchmark::Counter(
        static_cast<double>(XNextRequest(display) - before), benchmark::Counter::kAvgIterations);
}

void BM_alloc_color_cached(benchmark::State& state) {
    alloc_color(display, 0, 30, 60, 90);
    const unsigned long before = XNextRequest(display);
    for (auto _ : state)
        benchmark::DoNotOptimize(alloc_color(display, 0, 30, 60, 90));
    count_requests(state, before);
}

// Floor: the round trip every uncached colour costs.
void BM_XAllocColor(benchmark::State& state) {
    const unsigned long before = XNextRequest(display);
    for (auto _ : state) {
        XColor c{};
        c.red = 30 << 8;
        c.green = 60 << 8;
        c.blue = 90 << 8;
        c.flags = DoRed | DoGreen | DoBlue;
        benchmark::DoNotOptimize(XAllocColor(display, DefaultColormap(display, 0), &c));
    }
    count_requests(state, before);
}

void BM_text_width_cached(benchmark::State& state) {
    text_width(font, kLabel);
    const unsigned long before = XNextRequest(display);
    for (auto _ : state)
        benchmark::DoNotOptimize(text_width(font, kLabel));
    count_requests(state, before);
}

// Floor: XTextWidth itself, which sums the font's per-character metrics in client memory.
void BM_XTextWidth(benchmark::State& state) {
    const unsigned long before = XNextRequest(display);
    for (auto _ : state)
        benchmark::DoNotOptimize(XTextWidth(font, kLabel.data(), static_cast<int>(kLabel.size())));
    count_requests(state, before);
}

// The ellipsis trials of a button label that is too wide (one measure per removed byte).
void BM_fit_text_cached(benchmark::State& state) {
    Style style;
    style.font = font;
    const unsigned long before = XNextRequest(display);
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_text(style, kLabel, 60));
    count_requests(state, before);
}

BENCHMARK(BM_alloc_color_cached);
BENCHMARK(BM_XAllocColor);
BENCHMARK(BM_text_width_cached);
BENCHMARK(BM_XTextWidth);
BENCHMARK(BM_fit_text_cached);

} // namespace

int main(int argc, char** argv) {
    testsupport::Xvfb xvfb({"-screen", "0", "640x480x24"});
    display = xvfb.display().empty() ? nullptr : XOpenDisplay(xvfb.display().c_str());
    if (!display) {
        std::fprintf(stderr, "bench_draw_text: no X server\n");
        return 1;
    }
    font = load_font_cached(display, "-misc-fixed-medium-r-normal--13-*");
    if (!font) {
        std::fprintf(stderr, "bench_draw_text: font did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(display);
    return 0;
}
