// One copy GC per connection, without graphics exposures, freed when the connection closes.
#include "draw/quiet_gc.h"

#include <algorithm>
#include <vector>

#include <X11/Xlibint.h> // XESetCloseDisplay
#undef min               // Xlibint.h's own macros would shadow std::min and std::max
#undef max

namespace {

struct QuietGc {
    Display* display = nullptr;
    GC gc = nullptr;
};

// Never destroyed: a connection still open at exit keeps its GC, reachable from here.
std::vector<QuietGc>& gcs() {
    static auto* list = new std::vector<QuietGc>;
    return *list;
}
unsigned long closed = 0;

// Runs inside XCloseDisplay before the connection goes (Xlib frees its own default GCs at the
// same point): the connection's GC goes with it.
int note_close(Display* display, XExtCodes*) {
    std::vector<QuietGc>& list = gcs();
    for (const QuietGc& q : list)
        if (q.display == display) XFreeGC(display, q.gc);
    std::erase_if(list, [display](const QuietGc& q) { return q.display == display; });
    ++closed;
    return 0;
}

} // namespace

GC quiet_gc(Display* display) {
    std::vector<QuietGc>& list = gcs();
    auto found = std::find_if(list.begin(), list.end(),
                              [display](const QuietGc& q) { return q.display == display; });
    if (found != list.end()) return found->gc;
    XGCValues values{};
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, DefaultRootWindow(display), GCGraphicsExposures, &values);
    list.push_back({display, gc});
    if (XExtCodes* codes = XAddExtension(display))
        XESetCloseDisplay(display, codes->extension, note_close);
    return gc;
}

unsigned long closed_connections() {
    return closed;
}
