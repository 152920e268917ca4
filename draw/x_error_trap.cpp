// Catching the X errors of a scope's own requests.
#include "draw/x_error_trap.h"

#include <atomic>

namespace {

// The trap in force. Atomics because the handler may run on whichever thread reads the error
// off the connection; the display lock keeps that to the trap's own thread in practice.
std::atomic<Display*> trap_display{nullptr};
std::atomic<unsigned long> trap_serial{0};
std::atomic<bool> trap_hit{false};
std::atomic<XErrorHandler> trap_previous{nullptr};

int trap_handler(Display* display, XErrorEvent* error) {
    if (display == trap_display.load() && error->serial >= trap_serial.load()) {
        trap_hit = true;
        return 0;
    }
    XErrorHandler previous = trap_previous.load();
    return previous ? previous(display, error) : 0;
}

} // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    XLockDisplay(display_);
    trap_display = display_;
    trap_serial = NextRequest(display_);
    trap_hit = false;
    previous_ = XSetErrorHandler(trap_handler);
    trap_previous = previous_;
}

XErrorTrap::~XErrorTrap() {
    XSetErrorHandler(previous_);
    trap_previous = nullptr;
    trap_display = nullptr;
    XUnlockDisplay(display_);
}

bool XErrorTrap::caught() const {
    return trap_hit.load();
}
