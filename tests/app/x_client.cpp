// A test's own X connection to the server the program under test uses.
#include "tests/app/x_client.h"

#include <thread>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace testsupport {

// Holds one display connection for the object's lifetime, polls the root window's direct children
// for a title, and posts a close message to the window found. A failed open leaves the pointer
// null: the wait then returns 0 at once, but sending hands the pointer straight to Xlib, so a send
// needs a nonzero result from the wait first.
XClient::XClient(const std::string& display_name) {
    display_ = XOpenDisplay(display_name.c_str());
}

XClient::~XClient() {
    if (display_) XCloseDisplay(display_);
}

Window XClient::wait_for_window(const std::string& title, std::chrono::milliseconds timeout) {
    if (!display_) return 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children,
                       &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes attrs;
                if (XFetchName(display_, children[i], &name) && name) {
                    // The title must match exactly and the window must be viewable, so one created
                    // but not yet mapped is polled again.
                    if (title == name && XGetWindowAttributes(display_, children[i], &attrs) &&
                        attrs.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

void XClient::send_delete_request(Window window) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display_, window, False, NoEventMask, &ev);
    XSync(display_, False);
}

} // namespace testsupport
