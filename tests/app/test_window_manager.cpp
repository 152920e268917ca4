// The window under a real window manager (openbox): full screen without a frame, and a
// minimum size that the manager holds the window to.
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/layout.h"
#include "app/table_columns.h"
#include "tests/app/app_session.h"
#include "tests/app/x_client.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_title.h"
#include "tests/support/xvfb.h"

using namespace testsupport;
using Clock = std::chrono::steady_clock;

namespace {

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << s.width << "x" << s.height;
}

// Polls `done` until it holds or `timeout` passes.
template <typename Done> bool wait_until(Done done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The long items of a format-32 property; empty when it is missing.
std::vector<long> long_property(Display* d, Window w, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const long*>(data);
        out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
}

// Windows come and go under the manager between a query and the next request about them;
// such an error answers "not found" and must not end the test.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

// A private Xvfb with openbox managing it, and the program started on it.
class Managed {
  public:
    explicit Managed(const std::vector<std::string>& args,
                     const std::string& screen = "1024x768x24")
        : xvfb_({"-screen", "0", screen}) {
        if (!xvfb_.ok()) return;
        // A home of its own, for whatever openbox writes there. (XDG_CONFIG_HOME stays unset:
        // openbox pointed at a missing one manages no window.)
        const EnvChanges env = {{"DISPLAY", xvfb_.display()}, {"HOME", home_.path()}};
        wm_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, env);
        client_ = std::make_unique<XClient>(xvfb_.display());
        Display* d = client_->display();
        if (!d) return;
        XSetErrorHandler(ignore_error);
        // Ready once it manages a window: a probe of the test's own is reparented into a frame.
        // (Its _NET_SUPPORTING_WM_CHECK appears earlier, while a window mapped then may still
        // be left unmanaged.)
        const Window root = DefaultRootWindow(d);
        const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        const bool ready = wait_until(
            [&] {
                Window root_return = 0, parent = 0;
                Window* children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(d, probe, &root_return, &parent, &children, &count)) return false;
                if (children) XFree(children);
                return parent != root;
            },
            std::chrono::seconds(15));
        XDestroyWindow(d, probe);
        XSync(d, False);
        if (!ready) return;
        std::vector<std::string> argv = {sluicemon_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        program_ = std::make_unique<Process>(argv, EnvChanges{{"DISPLAY", xvfb_.display()}});
        // Managed: reparented into a frame, with the frame's extents set.
        wait_until(
            [&] {
                window_ = find_client(d);
                return window_ &&
                       !long_property(d, window_, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty();
            },
            std::chrono::seconds(15));
    }
    ~Managed() {
        program_.reset();
        wm_.reset();
        client_.reset();
    }

    bool ok() const { return window_ != 0; }
    Display* display() const { return client_->display(); }
    Window window() const { return window_; }
    Process& program() { return *program_; }
    const Xvfb& xvfb() const { return xvfb_; }

    Size size() const {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display(), window_, &a)) return {};
        return {a.width, a.height};
    }
    // The window's top-left corner on the screen.
    std::pair<int, int> origin() const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display(), window_, DefaultRootWindow(display()), 0, 0, &x, &y,
                              &child);
        return {x, y};
    }
    bool tool(const std::vector<std::string>& argv) const {
        return run(argv, {{"DISPLAY", xvfb_.display()}}).status == 0;
    }

  private:
    // The program's window, looked for two levels below the root (inside openbox's frame).
    Window find_client(Display* d) const {
        std::vector<Window> level = {DefaultRootWindow(d)};
        for (int depth = 0; depth < 3; ++depth) {
            std::vector<Window> next;
            for (Window w : level) {
                Window root = 0, parent = 0;
                Window* children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(d, w, &root, &parent, &children, &count)) continue;
                for (unsigned i = 0; i < count; ++i) {
                    char* name = nullptr;
                    const bool match = XFetchName(d, children[i], &name) && name &&
                                       testsupport::kWindowTitle == std::string(name);
                    if (name) XFree(name);
                    if (match) {
                        const Window found = children[i];
                        XFree(children);
                        return found;
                    }
                    next.push_back(children[i]);
                }
                if (children) XFree(children);
            }
            level = std::move(next);
        }
        return 0;
    }

    TempDir home_;
    Xvfb xvfb_;
    std::unique_ptr<Process> wm_;
    std::unique_ptr<XClient> client_;
    std::unique_ptr<Process> program_;
    Window window_ = 0;
};

} // namespace

TEST(WindowManager, FullScreenCoversTheScreenWithoutAFrame) {
    Managed m({"--fullscreen"});
    ASSERT_TRUE(m.ok());
    Display* d = m.display();
    EXPECT_TRUE(wait_until(
        [&] {
            return m.size() == Size{1024, 768};
        },
        std::chrono::seconds(10)))
        << m.size();
    EXPECT_EQ(m.origin(), std::make_pair(0, 0));
    EXPECT_EQ(long_property(d, m.window(), "_NET_FRAME_EXTENTS", XA_CARDINAL),
              (std::vector<long>{0, 0, 0, 0}));
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    const std::vector<long> state = long_property(d, m.window(), "_NET_WM_STATE", XA_ATOM);
    EXPECT_NE(std::find(state.begin(), state.end(), static_cast<long>(fullscreen)), state.end());

    // The manager lists it with the program's pid, at 0, 0 and the screen's size.
    const ProcessResult listed = run({"wmctrl", "-lpG"}, {{"DISPLAY", m.xvfb().display()}});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::istringstream lines(listed.out);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, desktop;
        long pid = 0;
        int x = -1, y = -1, w = 0, h = 0;
        fields >> id >> desktop >> pid >> x >> y >> w >> h;
        if (line.find(testsupport::kWindowTitle) == std::string::npos) continue;
        found = true;
        EXPECT_EQ(pid, m.program().pid()) << line;
        EXPECT_EQ(x, 0) << line;
        EXPECT_EQ(y, 0) << line;
        EXPECT_EQ(w, 1024) << line;
        EXPECT_EQ(h, 768) << line;
    }
    EXPECT_TRUE(found) << listed.out;
}

TEST(WindowManager, TheWindowCannotBeMadeSmallerThanItsMinimumButLarger) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Size start, larger, too_small, minimum;
    };
    const WindowSize least = testsupport::places::least_size();
    const Size at_least{least.width, least.height};
    const Case cases[] = {
        {"the layout's least size", {}, {960, 680}, {1100, 740}, {300, 200}, at_least},
        {"a --geometry below it",
         {"--geometry", "500x300"},
         {500, 300},
         {800, 600},
         {400, 250},
         {500, 300}},
        {"only narrower than allowed", {}, {960, 680}, {1000, 700}, {300, 700}, {least.width, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managed m(c.args);
        ASSERT_TRUE(m.ok());
        const std::string id = std::to_string(m.window());
        EXPECT_EQ(m.size(), c.start);
        auto resize = [&](Size s) {
            return m.tool(
                {"xdotool", "windowsize", id, std::to_string(s.width), std::to_string(s.height)});
        };
        // Larger works as ever.
        ASSERT_TRUE(resize(c.larger));
        EXPECT_TRUE(wait_until([&] { return m.size() == c.larger; }, std::chrono::seconds(10)))
            << m.size();
        // Below the minimum, the manager stops at it.
        ASSERT_TRUE(resize(c.too_small));
        EXPECT_TRUE(wait_until([&] { return !(m.size() == c.larger); }, std::chrono::seconds(10)));
        EXPECT_EQ(m.size(), c.minimum);
    }
}

// Resized by the manager, the window is laid out for its new size: the row of controls and the
// summary go down with its bottom edge, and the table widens with it.
TEST(WindowManager, AResizedWindowIsLaidOutForItsNewSize) {
    Managed m({}, "1600x1200x24");
    ASSERT_TRUE(m.ok());
    const std::string id = std::to_string(m.window());
    ASSERT_TRUE(m.tool({"xdotool", "windowsize", id, "1500", "900"}));
    ASSERT_TRUE(wait_until(
        [&] {
            return m.size() == Size{1500, 900};
        },
        std::chrono::seconds(10)))
        << m.size();
    std::vector<ColumnNeed> needs = table_column_needs();
    const WindowLayout l = layout_window(1500, 900, {7, 13, 1.0}, needs);
    // The buttons' outline (60, 60, 60) on the top edge of "Show example data", and the list's
    // frame at its new right edge.
    auto pixel = [&](int x, int y) {
        XImage* image = XGetImage(m.display(), m.window(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0ul;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    };
    const int example_x = l.example.x + l.example.w / 2;
    EXPECT_TRUE(wait_until([&] { return pixel(example_x, l.example.y) == 0x3C3C3C; },
                           std::chrono::seconds(10)))
        << std::hex << pixel(example_x, l.example.y);
    EXPECT_EQ(pixel(l.list.right() - 1, l.list.y + l.list.h / 2), 0x3C3C3Cul);
}
