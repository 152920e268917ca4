// Counts this process's XTextWidth calls: the definition here takes precedence over libX11's
// and forwards to it, so a test can tell a cached width from a measured one.
#include <dlfcn.h>

#include <X11/Xlib.h>

#include "tests/support/x_canvas.h"

namespace {
unsigned long calls = 0;
}

extern "C" int XTextWidth(XFontStruct* font, _Xconst char* text, int length) {
    using Real = int (*)(XFontStruct*, _Xconst char*, int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XTextWidth"));
    ++calls;
    return real(font, text, length);
}

unsigned long drawtest::text_width_calls() {
    return calls;
}
