// One copy GC per connection, without graphics exposures, forgotten when the connection closes.
#include "draw/quiet_gc.h"

#include <vector>

#include <X11/Xlibint.h> // XESetCloseDisplay
#undef min               // Xlibint.h's own macros would shadow std::min and std::max
#undef max

namespace {

struct QuietGc {
    Display* display = nullptr;
    GC gc = nullptr;
};

QuietGc current;
unsigned long closed = 0;
// GCs of closed connections stay listed (their memory stays reachable); they are never used.
std::vector<GC>& retired() {
    static std::vector<GC> list;
    return list;
}

int note_close(Display* display, XExtCodes*) {
    if (display == current.display) {
        retired().push_back(current.gc);
        current = {};
    }
    ++closed;
    return 0;
}

} // namespace

GC quiet_gc(Display* display) {
    if (current.display == display && current.gc) return current.gc;
    if (current.gc) retired().push_back(current.gc);
    XGCValues values{};
    values.graphics_exposures = False;
    current = {display,
               XCreateGC(display, DefaultRootWindow(display), GCGraphicsExposures, &values)};
    if (XExtCodes* codes = XAddExtension(display))
        XESetCloseDisplay(display, codes->extension, note_close);
    return current.gc;
}

unsigned long closed_connections() {
    return closed;
}
