// The program's window inside the test's own process.
#include "tests/app/local_window.h"

#include "app/window.h"
#include "common/render_mode.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/picture.h"
#include "stats/monitor_view.h"
#include "stats/watch.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/list_view.h"

namespace testsupport {

// Runs the program's window code inside the calling process. open_local_window supplies a mapped
// window, build_local_contents points the application's global handles, theme and view state at it
// and creates the widgets, and destroy_local_contents takes them down so that another build can
// follow. Because that state is global, only one set of contents can exist at a time. The window
// and the display connection remain the caller's to close.
Window open_local_window(Display* display) {
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 20, 20, 960, 680, 1,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    // Events are selected before mapping; otherwise the first Expose could be missed and
    // XWindowEvent below would block.
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    XEvent ev;
    XWindowEvent(display, window, ExposureMask, &ev);
    return window;
}

void build_local_contents(Display* display, Window window, const Theme* theme) {
    AppHandles& h = app_handles();
    h.display = display;
    h.screen = DefaultScreen(display);
    h.window = window;
    h.gc = DefaultGC(display, h.screen);
    h.delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    current_theme = theme;
    rounded_style = RoundedStyle{};
    apply_rounded_style(theme);
    if (theme) {
        // The window background of a themed run (a 24-bit TrueColor server).
        const Rgb c = theme_slot_rgb(*theme, kSlotBackground);
        XSetWindowBackground(display, window,
                             static_cast<unsigned long>(c.r) << 16 |
                                 static_cast<unsigned long>(c.g) << 8 |
                                 static_cast<unsigned long>(c.b));
        XClearWindow(display, window);
    }
    reset_picture();
    current_render_mode() = RenderMode::Retained;
    monitor_view() = MonitorView{};
    reset_monitor();
    build_window_contents();
}

void destroy_local_contents() {
    AppHandles& h = app_handles();
    delete h.title_label;
    delete h.status_label;
    delete h.stage_label;
    delete h.verdict_label;
    delete h.rate_graph;
    delete h.interface_list;
    delete h.top_label;
    delete h.top_entry;
    delete h.show_all_check;
    delete h.refresh_button;
    delete h.stop_button;
    delete h.example_button;
    delete h.summary_label;
    release_window_contents();
    h = AppHandles{};
    current_theme = nullptr;
    rounded_style = RoundedStyle{};
}

} // namespace testsupport
