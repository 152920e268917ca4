// The window's contents: the view's status, table and summary lines painted as plain text.
#include "app/window.h"

#include <string>

#include "stats/monitor_view.h"

namespace {

XFontStruct* font = nullptr;

void draw_line(int x, int y, const std::string& text) {
    AppHandles& h = app_handles();
    XDrawString(h.display, h.window, h.gc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

AppHandles& app_handles() {
    static AppHandles handles;
    return handles;
}

void build_window_contents() {
    AppHandles& h = app_handles();
    font = XLoadQueryFont(h.display, "-misc-fixed-medium-r-normal--13-*");
    if (!font) font = XLoadQueryFont(h.display, "fixed");
    set_repaint_hook(&paint_window);
}

void paint_window() {
    AppHandles& h = app_handles();
    const MonitorView& v = monitor_view();
    XClearWindow(h.display, h.window);
    if (font) XSetFont(h.display, h.gc, font->fid);
    XSetForeground(h.display, h.gc, BlackPixel(h.display, h.screen));
    draw_line(20, 30, "sluicemon -- interface queue/backlog monitor (drops, qdisc)");
    draw_line(20, 56, v.status_text);
    int y = 320;
    for (const auto& row : v.list_rows) {
        std::string line;
        for (const auto& cell : row)
            line += cell + "  ";
        draw_line(20, y, line);
        y += 18;
        if (y > 530) break;
    }
    draw_line(20, 618, v.summary_text);
    XFlush(h.display);
}

void release_window_contents() {
    AppHandles& h = app_handles();
    if (font) XFreeFont(h.display, font);
    font = nullptr;
    set_repaint_hook(nullptr);
}
