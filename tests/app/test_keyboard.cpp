// The keyboard of the real program through xdotool: Tab and Shift+Tab walk the controls with
// one focus ring at a time, the window's own focus shows or hides it, and Return in "Top:"
// leaves a running watch alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;

namespace {

// A pixel of each control's focus mark, and its colour there while the mark shows (no theme).
struct Mark {
    const char* name;
    int x, y;
    uint32_t colour;
};
constexpr uint32_t kFocusBlue = 0x3C78C8; // the entry's, the graph's and the list's ring
constexpr uint32_t kBorder = 0x3C3C3C;    // the buttons' and the check box's mark
// In Tab order: the entry's ring on its left edge, the buttons' mark 3 pixels inside theirs,
// the graph's and the list's ring a pixel inside.
const WindowLayout& kAt = default_layout();
const std::vector<Mark> kMarks = {
    {"Top:", kAt.top_entry.x, kRowY, kFocusBlue},
    {"Show all", kAt.show_all.x, kRowY, kBorder},
    {"Refresh", kAt.refresh.x + 3, kRowY, kBorder},
    {"Stop", kAt.stop.x + 3, kRowY, kBorder},
    {"Show example data", kAt.example.x + 3, kRowY, kBorder},
    {"the graph", kAt.graph.x + 1, kAt.graph.y + kAt.graph.h / 2, kFocusBlue},
    {"the list", kAt.list.x + 1, kAt.list.y + kAt.list.h * 2 / 3, kFocusBlue},
};
// The caret after "20" in the entry: its 8-pixel padding and two 7-pixel glyphs in, in the
// column before the boundary.
const int kCaretX = kAt.top_entry.x + 8 + 14 - 1;
constexpr uint32_t kCaret = 0x141414;

// The row of controls (Top: to Show example data, with a pixel around each).
WindowImage control_row(AppSession& s) {
    const WindowImage image = s.grab();
    WindowImage row;
    if (image.empty()) return row;
    row.width = image.width;
    const int y0 = kAt.top_entry.y - 5, y1 = kAt.top_entry.bottom() + 7;
    row.height = y1 - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width; ++x)
            row.pixels.push_back(image.at(x, y));
    return row;
}

// The marks shown now, by name.
std::vector<std::string> marks_shown(AppSession& s) {
    const WindowImage image = s.grab();
    std::vector<std::string> shown;
    for (const Mark& m : kMarks)
        if (!image.empty() && image.at(m.x, m.y) == m.colour) shown.push_back(m.name);
    return shown;
}

// Waits until exactly `expected` shows (none for an empty list).
bool wait_for_marks(AppSession& s, const std::vector<std::string>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (marks_shown(s) != expected) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

TEST(Keyboard, TabAndShiftTabWalkTheControlsInTheirVisualOrderWithOneRing) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    s.park_pointer();
    s.focus();
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    // Nothing is focused at start, so no key acts by surprise.
    EXPECT_TRUE(wait_for_marks(s, {})) << ::testing::PrintToString(marks_shown(s));
    for (const Mark& m : kMarks) {
        ASSERT_TRUE(s.keys({"Tab"}));
        EXPECT_TRUE(wait_for_marks(s, {m.name}))
            << m.name << ": " << ::testing::PrintToString(marks_shown(s));
    }
    // Tab wraps to the first control, Shift+Tab goes back and wraps to the last.
    ASSERT_TRUE(s.keys({"Tab"}));
    EXPECT_TRUE(wait_for_marks(s, {"Top:"}));
    ASSERT_TRUE(s.keys({"shift+Tab"}));
    EXPECT_TRUE(wait_for_marks(s, {"the list"}));
    ASSERT_TRUE(s.keys({"shift+Tab"}));
    EXPECT_TRUE(wait_for_marks(s, {"the graph"}));

    // A click moves the one ring too.
    ASSERT_TRUE(s.click(kStopX, kRowY));
    s.park_pointer();
    EXPECT_TRUE(wait_for_marks(s, {"Stop"}));
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after"));
    // Space presses the focused button: Tab to "Show example data" runs the example.
    ASSERT_TRUE(s.keys({"Tab", "space"}));
    EXPECT_TRUE(s.wait_for_out(kExampleDone));
    EXPECT_EQ(s.close().status, 0);
}

TEST(Keyboard, TheRingAndTheCaretLeaveWithTheWindowsFocusAndComeBackWithIt) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    s.park_pointer();
    s.focus();
    const WindowImage unfocused = control_row(s);
    ASSERT_TRUE(s.keys({"Tab", "Tab", "shift+Tab"})); // "Top:", after "Show all"
    ASSERT_TRUE(wait_for_marks(s, {"Top:"}));
    ASSERT_TRUE(s.wait_for_pixel(kCaretX, kRowY, kCaret));

    // Another window takes the keyboard focus.
    Display* d = s.display();
    const Window other =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 1100, 900, 50, 50, 0, 0, 0xFFFFFF);
    XMapWindow(d, other);
    XSync(d, False);
    ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", std::to_string(other)}));
    EXPECT_TRUE(wait_for_marks(s, {})) << ::testing::PrintToString(marks_shown(s));
    EXPECT_TRUE(s.wait_for_pixel(kCaretX, kRowY, kWhite)) << std::hex << s.pixel(kCaretX, kRowY);
    // Nothing of either ring is left: the row looks as it did before anything had the focus.
    EXPECT_EQ(difference(control_row(s), unfocused), "");

    // Back: the same control shows its ring and the caret again.
    s.focus();
    EXPECT_TRUE(wait_for_marks(s, {"Top:"}));
    EXPECT_TRUE(s.wait_for_pixel(kCaretX, kRowY, kCaret));
    XDestroyWindow(d, other);
    XSync(d, False);
    EXPECT_EQ(s.close().status, 0);
}

TEST(Keyboard, ReturnInTopAfterAClickOnRefreshKeepsTheRunningWatch) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.click(kRefreshX, kRowY)); // Refresh takes the focus and starts a new watch
    const std::size_t at_click = s.count_out(kReportHeader);
    ASSERT_TRUE(s.click(kEntryX, kRowY));
    s.park_pointer();
    s.focus();
    ASSERT_TRUE(s.wait_for_out(kReportHeader, at_click + 3));
    ASSERT_TRUE(s.keys({"Return", "space", "Return"}));
    ASSERT_TRUE(s.wait_for_out(kReportHeader, at_click + 5));
    ASSERT_TRUE(s.click(kStopX, kRowY));
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after"));
    // A watch started anew by Return would have no more than two samples behind it.
    const std::string& out = s.out();
    const std::size_t at = out.find("sluicemon: stopped after ");
    const long samples = std::stol(out.substr(at + 25));
    EXPECT_GE(samples, 5) << out.substr(at, 80);
    EXPECT_EQ(s.close().status, 0);
}
