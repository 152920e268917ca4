// The real binary's window: geometry, title, event mask, close request, missing display.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "tests/app/app_session.h"
#include "tests/app/x_client.h"
#include "tests/support/process.h"
#include "tests/support/window_title.h"
#include "tests/support/xvfb.h"

using namespace testsupport;

namespace {

// Starts the real program on an X server private to the test and looks at it from outside, as a
// second X client that reads attributes, properties and pixels. run_and_close holds the order the
// window tests rely on: server up, program started, window found by its title, the test's own
// check, close request, exit status. The xprop test takes these steps itself because it needs the
// program's pid, and the missing-display test needs no window. No window manager runs here, so
// positions, sizes and the window's parent are as the program asked for them.
struct Geometry {
    int x, y, width, height, border;
};

Geometry geometry_of(Display* d, Window w) {
    XWindowAttributes a;
    // A zero return leaves `a` unfilled; -1 in every field matches no expectation here, so the
    // caller's comparisons fail instead of reading indeterminate values.
    if (!XGetWindowAttributes(d, w, &a)) return {-1, -1, -1, -1, -1};
    return {a.x, a.y, a.width, a.height, a.border_width};
}

// Starts the program on `xvfb`, waits for its window, sends the close request and checks that
// the run ends with status 0. `check` inspects the window before it is closed.
template <typename Check>
void run_and_close(const Xvfb& xvfb, std::vector<std::string> args, Check check,
                   EnvChanges env = {}) {
    // An ASSERT_ returns only from the function it stands in. One that fails here sends control
    // back to the test, which carries on; one that fails inside `check` leaves just the lambda,
    // and the window is still asked to close.
    ASSERT_TRUE(xvfb.ok());
    // `args` and `env` are copies, so a table of cases can be passed in and stays unchanged.
    // DISPLAY is written last and replaces any value the caller gave.
    args.insert(args.begin(), sluicemon_path());
    env["DISPLAY"] = xvfb.display();
    Process program(args, env);
    XClient client(xvfb.display());
    ASSERT_NE(client.display(), nullptr);
    Window w = client.wait_for_window(testsupport::kWindowTitle);
    // The streamed text is evaluated only when the assertion fails, so the one-second wait for the
    // program costs nothing once a window has been found.
    ASSERT_NE(w, 0u) << "no window appeared; stderr: " << program.wait(std::chrono::seconds(1)).err;
    check(client.display(), w);
    client.send_delete_request(w);
    ProcessResult r = program.wait(std::chrono::seconds(10));
    // Checked apart from the status, so that a program that ignores the close request can be told
    // from one that ends badly.
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
}

// Holds only for a direct child of the root. Under a window manager that reparents windows into
// frames it would answer false for a window that is still open.
bool is_top_level_window(Display* d, Window w) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = children[i] == w;
        // The list belongs to the caller after a successful query, and is null when the root has
        // no children.
        if (children) XFree(children);
    }
    return found;
}

} // namespace

TEST(Window, DefaultGeometryTitleAndEventMask) {
    Xvfb xvfb;
    run_and_close(xvfb, {}, [](Display* d, Window w) {
        Geometry g = geometry_of(d, w);
        EXPECT_EQ(g.x, 20);
        EXPECT_EQ(g.y, 20);
        // X reports width and height without the border, so the window takes up 962 by 682 pixels
        // of the screen.
        EXPECT_EQ(g.width, 960);
        EXPECT_EQ(g.height, 680);
        EXPECT_EQ(g.border, 1);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
        // The test client selects nothing on the window, so every bit is the program's.
        EXPECT_EQ(a.all_event_masks, 0x22806DL);
        Atom* protocols = nullptr;
        int count = 0;
        ASSERT_TRUE(XGetWMProtocols(d, w, &protocols, &count));
        // Must be fatal: the next line reads the first element, which exists only if the count is
        // right.
        ASSERT_EQ(count, 1);
        // Atoms are numbered by the server, not by the client, so the id this connection gets can
        // be compared with the one the program stored.
        EXPECT_EQ(protocols[0], XInternAtom(d, "WM_DELETE_WINDOW", False));
        XFree(protocols);
    });
}

TEST(Window, RequestedGeometry) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const std::vector<Case> cases = {
        {{"--geometry", "700x500"}, 700, 500},
        {{"--geometry=200x150"}, 200, 150},
        {{"--geometry", "1000x900", "extra", "-x"}, 1000, 900}, // stray words change nothing
    };
    for (const Case& c : cases) {
        // The "--geometry=200x150" form is a single argument, so args[1] exists only for the
        // two-word form.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        // A server of its own per case: the last run's window may outlive its exit briefly.
        Xvfb xvfb;
        run_and_close(xvfb, c.args, [&](Display* d, Window w) {
            Geometry g = geometry_of(d, w);
            EXPECT_EQ(g.x, 20);
            EXPECT_EQ(g.y, 20);
            EXPECT_EQ(g.width, c.width);
            EXPECT_EQ(g.height, c.height);
        });
    }
}

// With a border of 1 on each side, 1024 - 2 = 1022 and 768 - 2 = 766, so the outer edge meets the
// screen's exactly. The 300x300 request is there to show that --fullscreen wins over --geometry.
TEST(Window, FullScreenIsTwoPixelsSmallerThanTheScreen) {
    Xvfb xvfb({"-screen", "0", "1024x768x24"});
    run_and_close(xvfb, {"--fullscreen", "--geometry", "300x300"}, [](Display* d, Window w) {
        Geometry g = geometry_of(d, w);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.width, 1022);
        EXPECT_EQ(g.height, 766);
        EXPECT_EQ(g.border, 1);
    });
}

TEST(Window, BackgroundIsTheThemeBackgroundOrWhite) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        EnvChanges env;
        unsigned long pixel;
    };
    const std::vector<Case> cases = {
        {"no theme", {}, {}, 0xffffffu},
        {"--theme nord", {"--theme", "nord"}, {}, 0x2e3440u},
        {"FENNEL_THEME", {}, {{"FENNEL_THEME", "solarized-light"}}, 0xfdf6e3u},
        {"command line over FENNEL_THEME",
         {"--theme=github-dark"},
         {{"FENNEL_THEME", "nord"}},
         0x0d1117u},
        // the flat look still takes the theme's background
        {"FENNEL_ROUNDED=off", {"--theme", "dracula"}, {{"FENNEL_ROUNDED", "off"}}, 0x282a36u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional removes the variable, so a theme set in the shell that runs the tests
        // cannot change the result. The case's own values go in afterwards and override these.
        EnvChanges env = {{"FENNEL_THEME", std::nullopt}, {"FENNEL_ROUNDED", std::nullopt}};
        for (const auto& [name, value] : c.env)
            env[name] = value;
        Xvfb xvfb;
        run_and_close(
            xvfb, c.args,
            [&](Display* d, Window w) {
                // A point in the empty right-hand margin of the window shows the background.
                XImage* img = XGetImage(d, w, 950, 5, 1, 1, AllPlanes, ZPixmap);
                ASSERT_NE(img, nullptr);
                // Keeps the 24 colour bits, which is the form the table's values are written in.
                EXPECT_EQ(XGetPixel(img, 0, 0) & 0xFFFFFF, c.pixel);
                XDestroyImage(img);
            },
            env);
    }
}

// Only a ClientMessage that carries WM_DELETE_WINDOW closes the window.
TEST(Window, OtherClientMessagesDoNotClose) {
    Xvfb xvfb;
    run_and_close(xvfb, {}, [](Display* d, Window w) {
        // Both messages have the type of a close request and differ from it only in data.l[0], so
        // a program that looked at the message type alone would close here.
        for (const char* atom_name : {"WM_TAKE_FOCUS", "WM_PROTOCOLS"}) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, atom_name, False));
            // With an empty event mask the server delivers the event to the client that created
            // the window, whatever that client has selected.
            XSendEvent(d, w, False, NoEventMask, &ev);
        }
        XSync(d, False);
        // XSync shows only that the server has handled the requests; the program needs time of its
        // own to read the events and, if it were wrong, to close.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // Asked through the root's children, which raises no error once the window is gone.
        EXPECT_TRUE(is_top_level_window(d, w)) << "the window closed";
    });
}

// What the window tells the window manager, as xprop shows it: one run per way of starting,
// each with the lines its properties must show (or, with a leading "!", must not).
TEST(Window, IdentityAndHintsAsXpropShowsThem) {
    char host[256] = {};
    // One byte is held back from a zeroed buffer, so the name is terminated even if it fills the
    // space.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string title = std::string("\"") + testsupport::kWindowTitle + "\"";
    // Every run shows these; {pid} is the program's own.
    const std::vector<std::string> always = {
        "WM_NAME(STRING) = " + title,
        "WM_ICON_NAME(STRING) = " + title,
        "_NET_WM_NAME(UTF8_STRING) = " + title,
        "_NET_WM_ICON_NAME(UTF8_STRING) = " + title,
        "WM_CLASS(STRING) = \"sluicemon\", \"Sluicemon\"",
        "WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\"",
        "_NET_WM_PID(CARDINAL) = {pid}",
        "Client accepts input or input focus: True",
        "Icon (16 x 16):",
        "Icon (32 x 32):",
        "Icon (48 x 48):",
        "user specified location: 20, 20",
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> shown;
    };
    const WindowSize least = testsupport::places::least_size();
    const std::string least_line =
        "program specified minimum size: " + std::to_string(least.width) + " by " +
        std::to_string(least.height);
    const std::vector<Case> cases = {
        {"default",
         {},
         {"program specified size: 960 by 680", least_line, "!_NET_WM_STATE(ATOM)",
          "!maximum size"}},
        {"a --geometry below the least size is the minimum",
         {"--geometry", "500x300"},
         {"user specified size: 500 by 300", "program specified minimum size: 500 by 300"}},
        {"a larger --geometry keeps the layout's minimum",
         {"--geometry", "1000x600"},
         {"user specified size: 1000 by 600", least_line}},
        {"--fullscreen",
         {"--fullscreen"},
         {"_NET_WM_STATE(ATOM) = _NET_WM_STATE_FULLSCREEN", least_line,
          "user specified location: 0, 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Xvfb xvfb;
        ASSERT_TRUE(xvfb.ok());
        std::vector<std::string> argv = {sluicemon_path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process program(argv, {{"DISPLAY", xvfb.display()}});
        XClient client(xvfb.display());
        const Window w = client.wait_for_window(testsupport::kWindowTitle);
        ASSERT_NE(w, 0u);
        const ProcessResult xprop =
            run({"xprop", "-id", std::to_string(w)}, {{"DISPLAY", xvfb.display()}});
        ASSERT_EQ(xprop.status, 0) << xprop.err;
        std::vector<std::string> shown = always;
        // Relies on the location being the last entry of `always`; a new common line has to go
        // before it.
        if (c.name == std::string("--fullscreen")) shown.pop_back(); // at 0, 0 instead
        shown.insert(shown.end(), c.shown.begin(), c.shown.end());
        // A copy, because the "!" and the {pid} placeholder are edited out of it below.
        for (std::string line : shown) {
            const bool absent = line[0] == '!';
            if (absent) line.erase(0, 1);
            if (const std::size_t at = line.find("{pid}"); at != std::string::npos)
                line.replace(at, 5, std::to_string(program.pid()));
            // Both sides are true for a "!" line that is missing and both false for a plain line
            // that is found; the other two combinations fail.
            EXPECT_EQ(xprop.out.find(line) == std::string::npos, absent) << line;
        }
        client.send_delete_request(w);
        EXPECT_EQ(program.wait(std::chrono::seconds(10)).status, 0);
    }
}

// The 48-pixel icon is the package's own, pixel for pixel, read back from the property.
TEST(Window, TheLargestIconIsThePackagesIcon) {
    const std::string png = std::string(SLUICEMON_SOURCE_DIR) + "/packaging/sluicemon-48.png";
    const ProcessResult rgba = run({"/usr/bin/convert", png, "-depth", "8", "rgba:-"});
    ASSERT_EQ(rgba.status, 0) << rgba.err;
    // Four bytes for each pixel, 9216 in all; the comparison loop below indexes this output
    // without further checks.
    ASSERT_EQ(rgba.out.size(), 48u * 48u * 4u);
    Xvfb xvfb;
    run_and_close(xvfb, {}, [&](Display* d, Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False,
                                     XA_CARDINAL, &type, &format, &count, &after, &data),
                  Success);
        ASSERT_NE(data, nullptr);
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        // Width, height and pixels, icon after icon: 16, 32, 48.
        std::vector<int> sizes;
        std::size_t at = 0, icon48 = 0;
        // Each icon is two header items and width * width pixels, so `at` goes 0, 258, 1284, 3590,
        // and the 48-pixel icon's pixels start at 1286.
        while (at + 2 <= count) {
            const auto width = static_cast<std::size_t>(items[at]);
            EXPECT_EQ(items[at + 1], width);
            sizes.push_back(static_cast<int>(width));
            if (width == 48) icon48 = at + 2;
            at += 2 + width * width;
        }
        EXPECT_EQ(at, count);
        EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
        // Zero can stand for "not found" because pixels never start before item 2.
        ASSERT_NE(icon48, 0u);
        int differ = 0;
        for (std::size_t i = 0; i < 48 * 48; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.out.data()) + 4 * i;
            // Reorders RGBA bytes into one ARGB number: 10 20 30 ff becomes 0xff102030.
            const uint32_t argb = static_cast<uint32_t>(p[3]) << 24 |
                                  static_cast<uint32_t>(p[0]) << 16 |
                                  static_cast<uint32_t>(p[1]) << 8 | p[2];
            // Xlib hands 32-bit items back in longs, sign-extended.
            differ += static_cast<uint32_t>(items[icon48 + i]) != argb;
        }
        EXPECT_EQ(differ, 0);
        XFree(data);
    });
}

TEST(Window, MissingDisplay) {
    struct Case {
        const char* name;
        std::optional<std::string> display;
    };
    // Covers both ways of having no display, a variable that is absent and one that names a server
    // nobody runs; each must give the same message, status 1 and an empty standard output.
    for (const Case& c : {Case{"unset", std::nullopt}, Case{"no such server", ":4093"}}) {
        SCOPED_TRACE(c.name);
        ProcessResult r = run({sluicemon_path()}, {{"DISPLAY", c.display}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "sluicemon: cannot open display (--no-window watches without one)\n");
        EXPECT_EQ(r.out, "");
    }
}
