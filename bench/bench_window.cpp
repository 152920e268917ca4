// Benchmarks of the whole window, each printed beside a floor measured in the same run:
//   repaint    a full repaint at 960 x 680, flat and themed, against the bare XGetImage and
//              XPutImage of the same styled boxes (what a repaint that read the window back
//              would cost at least); an Expose answered from the picture
//   storm      2000 pointer motions sent to the real program: how long after the last one it
//              has painted it, flat and themed
//   idle       (root) the real program's CPU per second while it watches 65 interfaces (32 veth
//              pairs and lo in a namespace), flat and themed, and apart: the sysfs reading, the
//              tc process and the repaint
// Usage: bench_window [repaint|storm|idle]...   (none: all three)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/layout.h"
#include "app/table_columns.h"
#include "app/actions.h"
#include "app/window.h"
#include "common/render_mode.h"
#include "common/theme_colours.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/box_image.h"
#include "draw/fonts.h"
#include "draw/primitives.h"
#include "draw/picture.h"
#include "stats/counters.h"
#include "stats/monitor_view.h"
#include "stats/watch.h"
#include "tests/app/local_window.h"
#include "tests/support/xvfb.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/list_view.h"
#include "tests/support/window_title.h"

namespace {

// The default window's layout at 96 dpi (the 7x13 font), where the controls are.
const WindowLayout& default_window_layout() {
    static const WindowLayout layout = [] {
        std::vector<ColumnNeed> needs = table_column_needs();
        return layout_window(960, 680, LayoutMetrics{7, 13, 1.0}, needs);
    }();
    return layout;
}

// The monotonic clock is not moved when the wall clock is set, so differences between two calls
// stay valid as durations. The absolute value has no meaning of its own.
double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Takes a copy because it sorts. For an even count it returns the upper of the two middle values,
// not their mean: 200 timings give v[100], the 101st smallest, while 3 storms give v[1], the true
// middle. An empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `f` with standard output going to /dev/null (the actions print their reports).
template <typename F> void quietly(F f) {
    // Text already buffered belongs to the real output, so it is written before descriptor 1 is
    // redirected.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    f();
    // What `f` printed may still sit in the stdio buffer. It has to be flushed while descriptor 1
    // leads to /dev/null, or it would show up among the results after the restore.
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
}

// ---- the window built in this process ------------------------------------------------------

struct LocalWindow {
    Display* display = nullptr;
    Window window = 0;
};

LocalWindow open_window(Display* d) {
    return {d, testsupport::open_local_window(d)};
}

// Builds the window's contents with `theme` (none: flat), then `fill` gives it its figures.
template <typename Fill> void build_contents(const LocalWindow& w, const Theme* theme, Fill fill) {
    testsupport::build_local_contents(w.display, w.window, theme);
    quietly(fill);
    // The first Expose, as the program answers it (from the picture the fill painted).
    if (answer_expose(w.display, w.window, 0, 0, 960, 680) == ExposeAnswer::Repaint) repaint_all();
    XSync(w.display, False);
}

void drop_contents() {
    testsupport::destroy_local_contents();
}

// The screen rectangle a styled box draws into (its image without the transparent margin).
struct Area {
    // Origin and size in window coordinates, the form in which XGetImage and XPutImage take a
    // rectangle.
    int x, y, w, h;
};

Area box_area(int x0, int y0, int x1, int y1, int radius, double strength) {
    // The key is built from the box's size, radius and strength, so these must match what the
    // widget itself draws with; otherwise another image, with other visible bounds, is measured.
    const BoxKey key =
        box_key_for(x1 - x0, y1 - y0, radius, strength, {}, {}, {}, {}, rounded_style);
    const BoxImage& image = cached_box_image(key);
    // The image extends `pad` pixels beyond the box, so its origin lies up and to the left of it.
    // With x0 = 2, a pad of 6 and visible.x0 = 1, the left edge is 2 - 6 + 1 = -3, which the next
    // step clamps to 0. The clamping to 960 x 680 keeps the rectangle inside the window, as
    // XGetImage fails on an area that reaches outside it.
    const int ox = x0 - image.pad, oy = y0 - image.pad;
    const int ax0 = std::max(ox + image.visible.x0, 0), ay0 = std::max(oy + image.visible.y0, 0);
    const int ax1 = std::min(ox + image.visible.x1, 960),
              ay1 = std::min(oy + image.visible.y1, 680);
    return {ax0, ay0, ax1 - ax0, ay1 - ay0};
}

// The styled boxes a themed repaint draws: the graph, the eight list headers, the entry's
// field, the check box and the three button faces.
std::vector<Area> styled_boxes() {
    // Reads the live widgets' positions, so build_contents must have run first. The offsets below
    // repeat the widgets' own layout by hand: if a widget moves its box, the same change is needed
    // here for the floor to cover the same pixels.
    AppHandles& h = app_handles();
    const int fh = 13; // the 13-pixel font
    std::vector<Area> boxes;
    const Widget& g = *h.rate_graph;
    boxes.push_back(
        box_area(g.left, g.top, g.right, g.bottom, style_radius(g.width(), g.height(), fh), 1.0));
    // Headers start 2 pixels inside the list and follow one another by column width. Each runs
    // from top + 1 to top + 20, which is the height of 19 given to style_radius.
    int x = h.interface_list->left + 2;
    const int top = h.interface_list->top + 1;
    for (const ListColumn& c : h.interface_list->columns) {
        boxes.push_back(box_area(x, top, x + c.width, h.interface_list->top + 20,
                                 style_radius(c.width, 19, fh), 1.0));
        x += c.width;
    }
    const Widget& e = *h.top_entry;
    boxes.push_back(
        box_area(e.left, e.top, e.right, e.bottom, style_radius(e.width(), e.height(), fh), 0.5));
    const Widget& c = *h.show_all_check;
    // Centres the 15-pixel square vertically with integer division: in a widget 20 high, (20 - 15)
    // / 2 puts it 2 pixels below the top.
    const int by = c.top + (c.height() - 15) / 2;
    boxes.push_back(box_area(c.left + 2, by, c.left + 17, by + 15, style_radius(15, 15, fh), 0.0));
    for (const Widget* b :
         {static_cast<Widget*>(h.refresh_button), static_cast<Widget*>(h.stop_button),
          static_cast<Widget*>(h.example_button)})
        boxes.push_back(box_area(b->left, b->top, b->right, b->bottom,
                                 button_face_radius(b->width(), b->height(), fh), 1.0));
    return boxes;
}

void bare_get_and_put(const LocalWindow& w, const std::vector<Area>& boxes) {
    GC gc = DefaultGC(w.display, DefaultScreen(w.display));
    for (const Area& a : boxes) {
        // Each read is a round trip: the client waits for the pixels. The put that follows is only
        // queued, so the caller needs an XSync before it stops the clock.
        XImage* image = XGetImage(w.display, w.window, a.x, a.y, static_cast<unsigned>(a.w),
                                  static_cast<unsigned>(a.h), AllPlanes, ZPixmap);
        if (!image) continue;
        // The pixels go back where they came from, so the window looks the same afterwards and the
        // next timing starts from the same picture.
        XPutImage(w.display, w.window, gc, image, 0, 0, a.x, a.y, static_cast<unsigned>(a.w),
                  static_cast<unsigned>(a.h));
        XDestroyImage(image);
    }
}

int repaint_benchmarks() {
    testsupport::Xvfb server;
    if (!server.ok()) return 1;
    Display* d = XOpenDisplay(server.display().c_str());
    if (!d) return 1;
    const LocalWindow w = open_window(d);
    constexpr int kRounds = 200;

    struct Look {
        const char* name;
        const Theme* theme;
    };
    std::printf("full repaint of the 960 x 680 window after the example run (median of %d)\n",
                kRounds);
    for (const Look look : {Look{"flat", nullptr}, Look{"themed (nord)", find_theme("nord")}}) {
        build_contents(w, look.theme, [] { show_example_data(); });
        const std::vector<Area> boxes = styled_boxes();
        std::vector<double> repaint, floor, restore, paint_only;
        for (int i = 0; i < kRounds; ++i) {
            // Interleaved, so that a change in the machine's load touches all four alike.
            current_render_mode() = RenderMode::Immediate;
            double t = now_ms();
            repaint_all();
            XSync(d, False);
            paint_only.push_back(now_ms() - t);
            current_render_mode() = RenderMode::Retained;
            double t0 = now_ms();
            repaint_all();
            XSync(d, False);
            double t1 = now_ms();
            bare_get_and_put(w, boxes);
            XSync(d, False);
            double t2 = now_ms();
            answer_expose(d, w.window, 0, 0, 960, 680);
            XSync(d, False);
            double t3 = now_ms();
            repaint.push_back(t1 - t0);
            floor.push_back(t2 - t1);
            restore.push_back(t3 - t2);
        }
        const double r = median(repaint), f = median(floor);
        std::printf("  %-14s repaint %7.3f ms (immediate mode %6.3f ms)   "
                    "Expose from the picture %6.3f ms",
                    look.name, r, median(paint_only), median(restore));
        if (look.theme)
            std::printf("   floor (bare get+put of its %zu boxes) %6.3f ms   ratio %.2f (target "
                        "<= 1.5)",
                        boxes.size(), f, r / f);
        std::printf("\n");
        drop_contents();
    }
    XCloseDisplay(d);
    return 0;
}

// ---- the real program ----------------------------------------------------------------------

std::string self_dir() {
    char path[4096];
    // readlink does not terminate the text, so one byte of the buffer is held back for the zero
    // written below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string s = path;
    // Cuts at the last slash: /b/bench/bench_window becomes /b/bench.
    return s.substr(0, s.rfind('/'));
}

std::string program_path() {
    // Relative to this executable, not to the current directory, so the benchmark can be started
    // from anywhere as long as the build tree keeps bench and app side by side.
    return self_dir() + "/../app/sluicemon";
}

// Starts `argv` with DISPLAY set and standard output to /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("FENNEL_THEME");
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
        unsetenv("FENNEL_RENDER_MODE");
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Returns only once the process has ended and been reaped, so the caller can then take down the
// server or namespace it was using.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
}

Window find_window(Display* d, double timeout_ms) {
    const double deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(d, children[i], &name) && name) {
                    if (std::strcmp(name, testsupport::kWindowTitle) == 0 &&
                        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        usleep(20000);
    }
    return 0;
}

// A click of pointer button 1 at (x, y), sent to the window as events.
void click(Display* d, Window w, int x, int y) {
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.window = w;
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.button = Button1;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events it selected. The real pointer does not move.
        XSendEvent(d, w, False, NoEventMask, &ev);
    }
    XSync(d, False);
}

// True when the column x of the plot shows the crosshair's dashed vertical line: many pixels
// in the axis colour (a repaint half done, cleared or filled, has none).
bool crosshair_at(Display* d, Window w, int x, unsigned long axis) {
    // Fetches a strip one pixel wide, rows 80 to 259, which keeps the polling in the storm cheap.
    XImage* image = XGetImage(d, w, x, 80, 1, 180, AllPlanes, ZPixmap);
    if (!image) return false;
    int n = 0;
    for (int y = 0; y < 180; ++y)
        n += (XGetPixel(image, 0, y) & 0xFFFFFF) == axis;
    XDestroyImage(image);
    // The line is dashed, so only part of the 180 pixels can match. Asking for 40 accepts the
    // gaps, yet a few stray pixels of the axis colour do not count as a crosshair.
    return n >= 40;
}

int storm_benchmarks() {
    constexpr int kMotions = 2000;
    constexpr int kCrossX = 400, kCrossY = 150; // inside the plot
    std::printf("storm of %d pointer motions over the window (median of 3 storms)\n", kMotions);
    struct Look {
        const char* name;
        std::vector<std::string> args;
        unsigned long axis; // the graph's axis and crosshair colour
    };
    const unsigned long nord_axis = pack_rgb(plot_mark_colour(find_theme("nord")));
    for (const Look& look : {Look{"flat", {}, pack_rgb(plot_mark_colour(nullptr))},
                             Look{"themed (nord)", {"--theme", "nord"}, nord_axis}}) {
        testsupport::Xvfb server;
        if (!server.ok()) return 1;
        std::vector<std::string> argv = {program_path()};
        argv.insert(argv.end(), look.args.begin(), look.args.end());
        const pid_t pid = spawn(argv, server.display());
        Display* d = XOpenDisplay(server.display().c_str());
        const Window w = d ? find_window(d, 10000) : 0;
        if (!w) {
            std::printf("  %s: the window did not appear\n", look.name);
            if (d) XCloseDisplay(d);
            stop(pid);
            return 1;
        }
        // The example run ends the watch, so that no sample changes the graph meanwhile.
        const ::Area example = default_window_layout().example;
        click(d, w, example.x + example.w / 2, example.y + example.h / 2);
        usleep(500000);
        std::vector<double> after_last, whole;
        for (int storm = 0; storm < 3; ++storm) {
            // The pointer rests outside the plot: no crosshair.
            const ::Area summary = default_window_layout().summary;
            XWarpPointer(d, None, w, 0, 0, 0, 0, summary.right() + 3, summary.y + summary.h / 2);
            XSync(d, False);
            usleep(300000);
            const double t0 = now_ms();
            for (int i = 0; i < kMotions - 1; ++i)
                XWarpPointer(d, None, w, 0, 0, 0, 0, summary.right() + 3 + (i % 2),
                             summary.y + summary.h / 2);
            XWarpPointer(d, None, w, 0, 0, 0, 0, kCrossX, kCrossY);
            XSync(d, False);
            const double sent = now_ms();
            // Only the last motion lies in the plot: its repaint draws the crosshair.
            while (!crosshair_at(d, w, kCrossX, look.axis) && now_ms() - sent < 60000)
                usleep(200);
            const double painted = now_ms();
            after_last.push_back(painted - sent);
            whole.push_back(painted - t0);
        }
        std::printf("  %-14s painted %8.1f ms after the last motion was sent   whole storm "
                    "%8.1f ms (%.3f ms per motion)\n",
                    look.name, median(after_last), median(whole), median(whole) / kMotions);
        XCloseDisplay(d);
        stop(pid);
    }
    return 0;
}

// ---- idle CPU on 65 interfaces -------------------------------------------------------------

// User and system CPU seconds of the process itself and of its waited-for children.
struct Cpu {
    double self = 0, children = 0;
};

Cpu cpu_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    Cpu cpu;
    // The command name stands in parentheses and may itself hold spaces or parentheses, so
    // counting begins after the last one. A process that is gone yields no text, and the figures
    // stay 0.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return cpu;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    // The first field after the name is number 3. Fields 14 and 15 are the process's own user and
    // system ticks, 16 and 17 those of its waited-for children. With 100 ticks per second, 250
    // ticks are 2.5 seconds.
    for (int i = 3; i <= 17 && fields >> field; ++i) {
        if (i == 14 || i == 15) cpu.self += std::stod(field) / tick;
        if (i == 16 || i == 17) cpu.children += std::stod(field) / tick;
    }
    return cpu;
}

double rusage_ms(int who) {
    rusage u;
    getrusage(who, &u);
    // User and system time are added. For RUSAGE_CHILDREN the kernel counts only children that
    // have ended and been waited for, so the difference is complete once the timed call has reaped
    // its process.
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int sh(const std::string& command) {
    return std::system(command.c_str());
}

// Inside the namespace: one sample's parts, timed in this process on `display`.
int idle_parts(const std::string& display) {
    std::vector<InterfaceStats> table;
    constexpr int kRounds = 30;
    std::vector<double> reading, tc_wall, tc_cpu;
    int count = 0;
    for (int i = 0; i < kRounds; ++i) {
        const double c0 = rusage_ms(RUSAGE_SELF);
        count = read_interface_counters(table);
        uint64_t dropped = 0, squeezed = 0;
        read_softnet_stat(dropped, squeezed);
        reading.push_back(rusage_ms(RUSAGE_SELF) - c0);
        const double w0 = now_ms(), k0 = rusage_ms(RUSAGE_CHILDREN), s0 = rusage_ms(RUSAGE_SELF);
        read_qdisc_stats(table.data(), count);
        tc_wall.push_back(now_ms() - w0);
        tc_cpu.push_back(rusage_ms(RUSAGE_CHILDREN) - k0 + rusage_ms(RUSAGE_SELF) - s0);
    }
    std::printf("  apart, per sample (once a second), %d interfaces:\n", count);
    std::printf("    sysfs and softnet reading  %6.2f ms CPU\n", median(reading));
    std::printf("    tc -s qdisc show           %6.2f ms CPU (tc and the reader), %6.2f ms wall\n",
                median(tc_cpu), median(tc_wall));

    Display* d = XOpenDisplay(display.c_str());
    if (!d) return 1;
    const LocalWindow w = open_window(d);
    struct Look {
        const char* name;
        const Theme* theme;
    };
    for (const Look look : {Look{"flat", nullptr}, Look{"themed (nord)", find_theme("nord")}}) {
        build_contents(w, look.theme, [] {
            start_live_watch();
            take_sample();
        });
        std::vector<double> repaint;
        for (int i = 0; i < kRounds; ++i) {
            const double c0 = rusage_ms(RUSAGE_SELF);
            repaint_all();
            XSync(d, False);
            repaint.push_back(rusage_ms(RUSAGE_SELF) - c0);
        }
        std::printf("    repaint, %-14s    %6.2f ms CPU (client side)\n", look.name,
                    median(repaint));
        drop_contents();
    }
    XCloseDisplay(d);
    return 0;
}

int idle_benchmarks(const char* self) {
    if (geteuid() != 0) {
        std::printf("idle CPU: not root, the namespace run is skipped\n");
        // A run without root counts as a success, so the default run of all three parts still
        // works for an ordinary user.
        return 0;
    }
    // The process id keeps the namespace and batch file of two simultaneous runs apart.
    const std::string ns = "sluicemon-idle-" + std::to_string(getpid());
    if (sh("ip netns add " + ns) != 0) return 1;
    // The loopback interface of a new namespace starts down. With it, 32 pairs of two ends make 32
    // * 2 + 1 = 65 interfaces.
    std::string batch = "link set lo up\n";
    for (int i = 0; i < 32; ++i) {
        const std::string a = "v" + std::to_string(i), b = "w" + std::to_string(i);
        batch += "link add " + a + " type veth peer name " + b + "\n";
        batch += "link set " + a + " up\nlink set " + b + " up\n";
    }
    const std::string batch_file = "/tmp/" + ns + ".batch";
    {
        // The inner scope closes the stream, which writes the batch to disk before ip reads it.
        std::ofstream f(batch_file);
        f << batch;
    }
    // Stays 1 when the server or the batch fails. Those paths fall through to the removal of the
    // batch file and namespace at the end instead of returning early.
    int result = 1;
    testsupport::Xvfb server;
    if (server.ok() && sh("ip -n " + ns + " -batch " + batch_file) == 0) {
        constexpr int kSeconds = 10;
        std::printf("idle live watch on 65 interfaces (32 veth pairs and lo in a namespace), "
                    "CPU per second over %d s\n",
                    kSeconds);
        for (const bool themed : {false, true}) {
            // `ip netns exec` replaces itself with the program, so the pid from spawn is the
            // program's own and serves for both cpu_of and stop. It also mounts a /sys that shows
            // the namespace's interfaces.
            std::vector<std::string> argv = {"ip", "netns", "exec", ns, program_path()};
            if (themed) argv.insert(argv.end(), {"--theme", "nord"});
            const pid_t pid = spawn(argv, server.display());
            usleep(2500000); // start-up and the first samples
            const Cpu a = cpu_of(pid);
            const double t0 = now_ms();
            usleep(kSeconds * 1000000);
            const Cpu b = cpu_of(pid);
            // Divides by the time that really passed, as the sleep may overrun: 0.05 CPU seconds
            // over 10 seconds print as 5 ms/s.
            const double seconds = (now_ms() - t0) / 1e3;
            std::printf("  %-14s whole program %6.2f ms/s (itself %6.2f, its tc processes "
                        "%6.2f)\n",
                        themed ? "themed (nord)" : "flat",
                        (b.self - a.self + b.children - a.children) * 1e3 / seconds,
                        (b.self - a.self) * 1e3 / seconds,
                        (b.children - a.children) * 1e3 / seconds);
            stop(pid);
        }
        // The command below writes to the same output from another process, so the lines buffered
        // here must go out first to keep their order.
        std::fflush(stdout);
        // Starts this benchmark again inside the namespace, where main hands over to idle_parts;
        // this process itself stays outside and would read the host's interfaces.
        result = sh("ip netns exec " + ns + " " + self + " --parts " + server.display());
    }
    unlink(batch_file.c_str());
    sh("ip netns del " + ns);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // Internal entry used by idle_benchmarks, checked before the ordinary arguments are read as
    // part names.
    if (argc == 3 && std::strcmp(argv[1], "--parts") == 0) return idle_parts(argv[2]);
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty()) parts = {"repaint", "storm", "idle"};
    int status = 0;
    // Parts run in the order given, and one that fails does not keep the later ones from running.
    // An unknown name ends the run with 2, after the parts before it have run.
    for (const std::string& p : parts) {
        if (p == "repaint")
            status |= repaint_benchmarks();
        else if (p == "storm")
            status |= storm_benchmarks();
        else if (p == "idle")
            status |= idle_benchmarks((self_dir() + "/bench_window").c_str());
        else {
            std::fprintf(stderr, "usage: bench_window [repaint|storm|idle]...\n");
            return 2;
        }
        std::fflush(stdout);
    }
    return status;
}
