// A test's own X connection: finding the program's window and talking to it.
#pragma once

#include <chrono>
#include <string>

#include <X11/Xlib.h>

namespace testsupport {

class XClient {
  public:
    explicit XClient(const std::string& display_name);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    Display* display() const { return display_; }
    // Waits for a mapped top-level window whose name is `title`; 0 when none appears in time.
    Window wait_for_window(const std::string& title,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends the window manager's close request (WM_DELETE_WINDOW) to `window`.
    void send_delete_request(Window window);

  private:
    Display* display_ = nullptr;
};

} // namespace testsupport
