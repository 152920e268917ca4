// A scope that catches the X errors of its own requests, so that an expected failure comes
// back as a result instead of Xlib's default handler ending the process.
#pragma once

#include <X11/Xlib.h>

// While alive, the display is locked and errors of `display` for requests sent from the
// construction on are recorded here; every other error (an earlier request, another display)
// goes on to the handler that was in place, which is restored on destruction. Requests that wait
// for a reply (XGetImage, XGetWindowAttributes) have had their error handled when they return.
// One trap at a time.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // True when one of the scope's requests failed.
    bool caught() const;

  private:
    Display* display_;
    XErrorHandler previous_;
};
