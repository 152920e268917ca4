// Benchmarks of the shape rasteriser on a private Xvfb, each with a floor from the same run.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include "common/rounded_style.h"
#include "draw/box_image.h"
#include "draw/rasterizer.h"
#include "tests/support/xvfb.h"

namespace {

// Times drawing a panel over existing window content, and building its image in memory, against
// plain copies and fills. main starts the server, maps the window and sets the display, window and
// graphics context used by the drawing benchmarks, so these must not run before it. The reporter
// gathers times by benchmark name while the benchmarks run, and main then divides the medians to
// print the ratios.
Display* display = nullptr;
Window window = 0;
GC gc = nullptr;

const Rgb kTop{52, 58, 70}, kBottom{44, 49, 60}, kBorder{88, 96, 112};
// The 920 x 220 panel at (20, 100); with pad 24 its clipped area is (0, 76) to (960, 344).
constexpr int kX0 = 20, kY0 = 100, kX1 = 940, kY1 = 320, kRadius = 18;
// Across, the pad would reach from -4 to 964, which the window cuts to 0 to 960; down, 344 - 76
// gives 268.
constexpr int kClipX = 0, kClipY = 76, kClipW = 960, kClipH = 268;

void fill_content() {
    const int w = 960, h = 680;
    std::vector<uint32_t> pixels(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[std::size_t(y) * w + x] = uint32_t((x * 7 + y) & 255) << 16 | uint32_t(y & 255);
    int s = DefaultScreen(display);
    XImage* im = XCreateImage(display, DefaultVisual(display, s), DefaultDepth(display, s), ZPixmap,
                              0, reinterpret_cast<char*>(pixels.data()), w, h, 32, 0);
    // The pixels are 32-bit values in host memory, little-endian here; with the order stated, Xlib
    // swaps the bytes if the server's order differs.
    im->byte_order = LSBFirst;
    XPutImage(display, window, gc, im, 0, 0, 0, 0, w, h);
    // XDestroyImage frees the image's data, but these pixels belong to the vector, so the pointer
    // is cleared first.
    im->data = nullptr;
    XDestroyImage(im);
    // Waits for the upload to finish, so that its cost does not fall into the caller's first timed
    // iteration.
    XSync(display, False);
}

void BM_CachedBoxOverContent(benchmark::State& state) {
    fill_content();
    for (auto _ : state) {
        if (!rasterize_box(display, window, kX0, kY0, kX1, kY1, kRadius, kTop, kBottom, kBorder,
                           1.0, std::nullopt))
            state.SkipWithError("rasterize_box declined");
        // Xlib only queues drawing requests; waiting for the server here makes the time include
        // its work as well.
        XSync(display, False);
    }
}

// The floor for a box over content: the panel's clipped area, 960 x 268 = 257,280 pixels, is
// fetched from the server and sent back unchanged.
void BM_BareReadBackAndPut(benchmark::State& state) {
    fill_content();
    for (auto _ : state) {
        XImage* im = XGetImage(display, window, kClipX, kClipY, kClipW, kClipH, AllPlanes, ZPixmap);
        XPutImage(display, window, gc, im, 0, 0, kClipX, kClipY, kClipW, kClipH);
        XDestroyImage(im);
        XSync(display, False);
    }
}

// The same two, one after the other in every iteration, each timed on its own: their ratio
// is untouched by changes of the machine's load from one benchmark to the next.
void BM_BoxAndFloorPaired(benchmark::State& state) {
    fill_content();
    using Clock = std::chrono::steady_clock;
    double box = 0, bare = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!rasterize_box(display, window, kX0, kY0, kX1, kY1, kRadius, kTop, kBottom, kBorder,
                           1.0, std::nullopt))
            state.SkipWithError("rasterize_box declined");
        XSync(display, False);
        // One clock reading ends the box's time and starts the floor's. The XSync before it keeps
        // server work for the box from being charged to the floor.
        const auto t1 = Clock::now();
        XImage* im = XGetImage(display, window, kClipX, kClipY, kClipW, kClipH, AllPlanes, ZPixmap);
        XPutImage(display, window, gc, im, 0, 0, kClipX, kClipY, kClipW, kClipH);
        XDestroyImage(im);
        XSync(display, False);
        const auto t2 = Clock::now();
        box += std::chrono::duration<double, std::micro>(t1 - t0).count();
        bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    // At least 1, so that a run without iterations does not divide by zero.
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["box_us"] = box / n;
    state.counters["floor_us"] = bare / n;
    // Dividing the sums gives the same ratio as dividing the averages. A 0 means nothing was
    // measured, and main prints no paired ratio for it.
    state.counters["ratio"] = bare > 0 ? box / bare : 0;
}

// Describes the 920 x 220 panel with the values rounded_style holds at the time of the call, so
// both image benchmarks work from the same size and shadow.
BoxKey panel_key() {
    BoxKey k;
    k.width = kX1 - kX0;
    k.height = kY1 - kY0;
    k.radius = kRadius;
    k.border_width = rounded_style.border_width;
    k.shadow_offset = rounded_style.shadow_offset;
    k.shadow_blur = rounded_style.shadow_blur;
    k.shadow_strength = rounded_style.shadow_strength;
    k.top = kTop;
    k.bottom = kBottom;
    k.border = kBorder;
    k.background = rounded_style.backdrop;
    return k;
}

void BM_BuildShadowedBoxImage(benchmark::State& state) {
    const BoxKey key = panel_key();
    std::size_t pixels = 0;
    for (auto _ : state) {
        BoxImage image = build_box_image(key);
        pixels = image.pixels.size();
        benchmark::DoNotOptimize(image.pixels.data());
    }
    // An inverted rate is seconds per pixel: 1000 iterations of 250,000 pixels in 0.5 s give 2e-9,
    // which is 2 ns.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(state.iterations()) * double(pixels),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FillImageWithConstant(benchmark::State& state) {
    const BoxKey key = panel_key();
    const int pad = box_pad(key);
    // The margin counts on both sides and is not cut at the window's edge: a pad of 24 gives 968 x
    // 268 = 259,424 pixels.
    const std::size_t n = std::size_t(key.width + 2 * pad) * (key.height + 2 * pad);
    for (auto _ : state) {
        // Created inside the loop, so allocating and releasing the memory is part of the floor.
        std::vector<uint32_t> pixels(n, 0xFF343A46u);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(state.iterations()) * double(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Real time, because the server draws in another process, whose work this process's CPU time would
// miss. It also adds a suffix to the reported name, so find_time looks names up by prefix.
BENCHMARK(BM_CachedBoxOverContent)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareReadBackAndPut)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BoxAndFloorPaired)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BuildShadowedBoxImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillImageWithConstant)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration, every repetition, for the ratios printed at the
// end: each ratio is taken between the medians of the repetitions.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::vector<double>> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as the mean arrive as runs too; counting them among the repetitions
            // would distort the median.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            times[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
            // Only the paired benchmark sets this counter. Its key starts with "ratio:", so a
            // search for a name starting with "BM_" cannot pick it up as a time.
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end())
                times["ratio:" + run.benchmark_name()].push_back(ratio->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Returns the median for the first name in map order that starts with the prefix, or 0 if there is
// none. An even count averages the middle two: 1, 2, 4, 9 gives 3.
double find_time(const RecordingReporter& r, const std::string& prefix) {
    for (const auto& [name, t] : r.times) {
        if (name.rfind(prefix, 0) != 0 || t.empty()) continue;
        std::vector<double> sorted = t;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Repetitions of the box and of its floor run interleaved in random order, so that a change
    // of the machine's load during the run weighs on both alike. A flag given later wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int args_count = static_cast<int>(args.size());
    benchmark::Initialize(&args_count, args.data());
    testsupport::Xvfb server;
    if (server.display().empty()) {
        std::fprintf(stderr, "bench_raster: Xvfb did not start\n");
        return 1;
    }
    display = XOpenDisplay(server.display().c_str());
    if (!display) {
        std::fprintf(stderr, "bench_raster: cannot open %s\n", server.display().c_str());
        return 1;
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 960, 680, 0, 0, 0);
    gc = DefaultGC(display, DefaultScreen(display));
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent ev;
    // Blocks until the window is exposed, since XGetImage fails on a window that is not viewable.
    // The event mask is selected before mapping so that this event is not missed.
    XWindowEvent(display, window, ExposureMask, &ev);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double cached = find_time(reporter, "BM_CachedBoxOverContent");
    double floor = find_time(reporter, "BM_BareReadBackAndPut");
    double build = find_time(reporter, "BM_BuildShadowedBoxImage");
    double fill = find_time(reporter, "BM_FillImageWithConstant");
    // A benchmark left out by a filter has time 0; its ratio is then not printed, which also
    // avoids dividing by zero.
    if (cached > 0 && floor > 0)
        std::printf("cached 920x220 box over content / bare XGetImage+XPutImage: %.2f "
                    "(target <= 1.3)\n",
                    cached / floor);
    const double paired = find_time(reporter, "ratio:BM_BoxAndFloorPaired");
    if (paired > 0)
        std::printf("the same, timed in pairs within each iteration: %.2f (target <= 1.3)\n",
                    paired);
    if (build > 0 && fill > 0)
        std::printf("building a 920x220 shadowed box image / filling it with a constant: %.2f "
                    "(target <= 3)\n",
                    build / fill);
    XCloseDisplay(display);
    return 0;
}
