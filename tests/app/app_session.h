// One run of the real program on a private Xvfb, driven as a user would: the pointer and the
// keyboard through xdotool, the window read back through the test's own connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "app/layout.h"
#include "common/rgb.h"
#include "tests/app/x_client.h"
#include "tests/support/fixture_net.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace testsupport {

// The window's pixels as 0xRRGGBB, row by row.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
    friend bool operator==(const WindowImage&, const WindowImage&) = default;
};

// "" when the two images are the same, else their sizes or how many pixels differ and where.
std::string difference(const WindowImage& a, const WindowImage& b);

// Google Test prints an image by its size only.
void PrintTo(const WindowImage& image, std::ostream* os);

// 0xRRGGBB of an Rgb.
uint32_t packed(Rgb c);

// The graph's rectangle with its frame, as the default layout places it, of a window image.
WindowImage graph_part(const WindowImage& image);

struct SessionSetup {
    std::vector<std::string> args;
    EnvChanges env;
    // Counters to show the program instead of the host's (none: the host's).
    const FixtureNet* net = nullptr;
    std::vector<std::string> screen = {"-screen", "0", "1280x1024x24"};
    // Caps the server's memory (bytes; 0: no cap), so that a huge pixmap fails with BadAlloc.
    unsigned long server_memory = 0;
};

// Where the window's controls are in the default 960 x 680 window with the 7x13 font of a
// 96 dpi screen (as the layout places them), and its colours without a theme.
namespace places {
// The layout of that window, and the least size at which everything shows at that scale.
const WindowLayout& default_layout();
WindowSize least_size();
inline const int kRowY = default_layout().top_entry.y + default_layout().top_entry.h / 2;
inline int centre_x(const Area& a) {
    return a.x + a.w / 2;
}
inline const int kEntryX = centre_x(default_layout().top_entry);
inline const int kCheckX = centre_x(default_layout().show_all);
inline const int kRefreshX = centre_x(default_layout().refresh);
inline const int kStopX = centre_x(default_layout().stop);
inline const int kExampleX = centre_x(default_layout().example);
inline const int kGraphX = centre_x(default_layout().graph);
inline const int kGraphY = default_layout().graph.y + default_layout().graph.h / 2;
// The list's report rows: top of row i, and the first cell's text.
inline int list_row_top(int i) {
    return default_layout().list.y + default_layout().header_height + 2 +
           default_layout().row_height * i;
}
inline const int kCellX = default_layout().list.x + 7;
inline int list_row_baseline(int i) {
    return list_row_top(i) + 13;
}
// The status and summary lines' text without a theme: two pixels in, and a line of the font
// (13 pixels and two between lines, 11 above the baseline) in the label's middle.
inline int label_baseline(const Area& a) {
    return a.y + (a.h - 15) / 2 + 11;
}
inline const int kLabelTextX = default_layout().status.x + 2;
inline const int kStatusBaseline = label_baseline(default_layout().status);
inline const int kSummaryBaseline = label_baseline(default_layout().summary);
// A pixel of the check mark, in the text colour while checked.
inline const int kTickX = default_layout().show_all.x + 8;
inline const int kTickY = default_layout().show_all.y + (default_layout().show_all.h - 15) / 2 + 12;
constexpr uint32_t kWhite = 0xFFFFFF, kText = 0x141414, kSelection = 0xB4CDF0;
} // namespace places

// Lines of standard output the tests wait for: every report's header, the example run's end.
inline const std::string kReportHeader = "INTERFACE        TXQLEN";
inline const std::string kExampleDone = "example: ok (8 samples, synthetic queue sequence)\n";

class AppSession {
  public:
    explicit AppSession(SessionSetup setup = {});
    ~AppSession();

    // The server ran, the program's window appeared and is viewable.
    bool ok() const { return window_ != 0; }
    Display* display() const { return client_->display(); }
    Window window() const { return window_; }
    Process& program() { return *program_; }
    const std::string& out() { return program_->out_so_far(); }

    // Runs xdotool on the session's server; true on status 0.
    bool xdotool(const std::vector<std::string>& args);
    // Moves the pointer to window coordinates and clicks `button` there.
    bool click(int x, int y, int button = 1);
    // Moves the pointer to window coordinates (one motion event).
    bool move(int x, int y);
    // Gives the window the keyboard focus, so that keys no longer depend on the pointer.
    void focus();
    // Presses and releases the named keys (xdotool names: "Return", "space", "Down", "plus").
    bool keys(const std::vector<std::string>& names);
    // Types text, one key per byte.
    bool type(const std::string& text);
    // Moves the pointer to an empty corner of the window, then off it, so that no crosshair
    // shows and no motion follows.
    void park_pointer();

    // Occurrences of `text` in standard output so far.
    std::size_t count_out(const std::string& text);
    // Waits until standard output holds `text` at least `count` times.
    bool wait_for_out(const std::string& text, std::size_t count = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

    WindowImage grab();
    uint32_t pixel(int x, int y);
    // Waits until the pixel at (x, y) is `colour`.
    bool wait_for_pixel(int x, int y, uint32_t colour,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until two grabs `quiet` apart are the same and returns the last one (empty when
    // the window never settled in time).
    WindowImage settled(std::chrono::milliseconds quiet = std::chrono::milliseconds(400),
                        std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Fills a rectangle of the window from the test's connection, in `colour`.
    void mark(int x, int y, int w, int h, uint32_t colour);
    // Clicks "Show example data" and waits for the run's end; no watch runs after it.
    bool show_example();

    // Sends the close request and waits for the end of the run.
    ProcessResult close(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<Process> program_;
    std::unique_ptr<XClient> client_;
    Window window_ = 0;
};

// Pixels of `text` drawn in the window's 13-pixel font in `fg` over `bg`, as the window would
// show them with the baseline at `baseline` starting at column 0: width x (ascent + descent)
// from the line's top. Compared with the window at (x, baseline - ascent).
bool text_shown_at(AppSession& session, const WindowImage& image, int x, int baseline,
                   const std::string& text, uint32_t fg, uint32_t bg);

} // namespace testsupport
