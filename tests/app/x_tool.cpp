// What xdotool cannot do to the program's window, for the acceptance run:
//   x_tool close    send the window manager's close request (WM_DELETE_WINDOW)
//   x_tool expose   clear the whole window and make the server send it an Expose
// Both wait up to ten seconds for the window on $DISPLAY; status 1 when it never appears.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/app/x_client.h"
#include "tests/support/window_title.h"

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "expose") != 0)) {
        std::fputs("usage: x_tool close|expose\n", stderr);
        return 2;
    }
    const char* display_name = std::getenv("DISPLAY");
    testsupport::XClient client(display_name ? display_name : "");
    const Window window = client.wait_for_window(testsupport::kWindowTitle);
    if (window == 0) {
        std::fputs("x_tool: no sluicemon window\n", stderr);
        return 1;
    }
    if (std::strcmp(argv[1], "close") == 0) {
        client.send_delete_request(window);
    } else {
        XClearArea(client.display(), window, 0, 0, 0, 0, True);
        XSync(client.display(), False);
    }
    return 0;
}
