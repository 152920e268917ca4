// Synthetic pointer motion over a window for the benchmarks and tests, and the floor it is measured
// against: one XCopyArea of the whole window.
//
//   x_motion WINDOW paced COUNT MICROSECONDS   COUNT warps over the graph, each followed by a
//                                              round trip and a pause
//   x_motion WINDOW burst COUNT                COUNT warps as fast as the connection takes them
//   x_motion WINDOW copy COUNT                 COUNT copies of a window-sized pixmap onto the
//                                              window, each followed by a round trip
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <X11/Xlib.h>

namespace {

// Points inside the program's graph (window coordinates), visited in turn.
void warp(Display* display, Window window, int i) {
    XWarpPointer(display, None, window, 0, 0, 0, 0, 120 + (i * 37) % 760, 90 + (i * 13) % 160);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: x_motion WINDOW paced|burst|copy COUNT [MICROSECONDS]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_motion: cannot open display\n");
        return 1;
    }
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const int count = std::atoi(argv[3]);
    if (std::strcmp(argv[2], "paced") == 0) {
        const int pause = argc > 4 ? std::atoi(argv[4]) : 4000;
        for (int i = 0; i < count; ++i) {
            warp(display, window, i);
            XSync(display, False);
            usleep(static_cast<useconds_t>(pause));
        }
    } else if (std::strcmp(argv[2], "burst") == 0) {
        for (int i = 0; i < count; ++i)
            warp(display, window, i);
        XSync(display, False);
    } else {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a)) return 1;
        const Pixmap pixmap =
            XCreatePixmap(display, window, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), static_cast<unsigned>(a.depth));
        XGCValues values{};
        values.graphics_exposures = False;
        GC gc = XCreateGC(display, window, GCGraphicsExposures, &values);
        for (int i = 0; i < count; ++i) {
            XCopyArea(display, pixmap, window, gc, 0, 0, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height), 0, 0);
            XSync(display, False);
        }
    }
    XCloseDisplay(display);
    return 0;
}
