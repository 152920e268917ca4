// Repaints of the real window leave nothing behind: a styled box blends over what the first
// paint saw, however often the window repaints, and no text leaves fragments outside the
// widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;

namespace {

// Moves the pointer `n` times between two points of the bare background (right of the summary
// line), each motion a full repaint, and leaves it where park_pointer leaves it.
void motions(AppSession& s, int n) {
    const Area summary = default_layout().summary;
    for (int i = 0; i < n; ++i)
        XWarpPointer(s.display(), None, s.window(), 0, 0, 0, 0, summary.right() + 3 + i % 2,
                     summary.y + summary.h / 2);
    XSync(s.display(), False);
    s.park_pointer();
}

// The widgets' rectangles, edges included. A focused entry's outline is two pixels wide and
// centred on the edge, so one pixel more counts as the widget's.
bool inside_a_widget(int x, int y) {
    const WindowLayout& l = default_layout();
    for (const Area& b : {l.title, l.status, l.graph, l.list, l.top_label, l.top_entry, l.show_all,
                          l.refresh, l.stop, l.example, l.summary})
        if (x >= b.x - 1 && x <= b.right() + 1 && y >= b.y - 1 && y <= b.bottom() + 1) return true;
    return false;
}

// Where `image` differs from `before` outside the widgets (at most 20 places).
std::string changed_outside(const WindowImage& image, const WindowImage& before) {
    std::string stray;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!inside_a_widget(x, y) && image.at(x, y) != before.at(x, y) && stray.size() < 200)
                stray += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
    return stray;
}

// A look of the window: its name, the program's arguments and the server's screen and fonts.
struct Look {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> screen = SessionSetup{}.screen;
};

// Runs `body` on a run of the program in each look, once the example run has stopped the
// samples, and closes it.
template <typename Body> void in_each_look(const std::vector<Look>& looks, Body body) {
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        SessionSetup setup;
        setup.args = look.args;
        setup.screen = look.screen;
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.show_example());
        body(s);
        EXPECT_EQ(s.close().status, 0);
    }
}

} // namespace

TEST(RepaintFaults, FiftyRepaintsLeaveTheSamePixelsAsOne) {
    const std::vector<Look> looks = {
        {"flat", {}},
        {"dark theme", {"--theme", "nord"}},
        {"light theme", {"--theme", "github-light"}},
    };
    in_each_look(looks, [](AppSession& s) {
        motions(s, 1);
        const WindowImage once = s.settled();
        ASSERT_FALSE(once.empty());
        motions(s, 49);
        const WindowImage fifty = s.settled();
        EXPECT_EQ(difference(fifty, once), "");
    });
}

TEST(RepaintFaults, TextScrolledInTheEntryLeavesNoFragments) {
    // With the server's built-in fonts only, the window falls back to the 6-pixel "fixed",
    // whose glyphs straddle the field's edges once the text scrolls.
    const std::vector<Look> looks = {
        {"13-pixel font", {}},
        {"fixed font", {}, {"-screen", "0", "1280x1024x24", "-fp", "built-ins"}},
    };
    in_each_look(looks, [](AppSession& s) {
        ASSERT_TRUE(s.click(kEntryX, kRowY));
        s.focus();
        // Twelve digits are wider than the field: it scrolls, and glyphs cut by its edges are
        // drawn whole, past them. Home scrolls back.
        ASSERT_TRUE(s.keys({"End"}));
        ASSERT_TRUE(s.type("1234567890"));
        ASSERT_TRUE(s.keys({"Home"}));
        s.park_pointer();
        const WindowImage image = s.settled();
        ASSERT_FALSE(image.empty());
        WindowImage bare = image;
        bare.pixels.assign(bare.pixels.size(), kWhite);
        EXPECT_EQ(changed_outside(image, bare), "");
    });
}

// Outside the widgets (their shadows included, as the example run left them) nothing changes.
TEST(RepaintFaults, AGraphZoomedAndPannedPartWayThroughASlotDrawsNothingPastItsEdges) {
    const std::vector<Look> looks = {{"flat", {}}, {"dark theme", {"--theme", "nord"}}};
    in_each_look(looks, [](AppSession& s) {
        s.park_pointer();
        const WindowImage whole = s.settled();
        ASSERT_FALSE(whole.empty());
        // Three wheel steps at the graph's middle leave five samples in view starting part-way
        // through a slot, so the line runs on towards the point of the sample after the view.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(s.click(kGraphX, kGraphY, 4));
        s.park_pointer();
        const WindowImage zoomed = s.settled();
        ASSERT_FALSE(zoomed.empty());
        EXPECT_EQ(changed_outside(zoomed, whole), "");
        // A drag of most of a slot to the right: now the sample before the view has its
        // point left of the plot, and what the last view drew must be gone.
        const std::string w = std::to_string(s.window());
        const std::string y = std::to_string(kGraphY);
        ASSERT_TRUE(s.xdotool({"mousemove", "--window", w, "300", y, "mousedown", "1", "mousemove",
                               "--window", w, "420", y, "mouseup", "1"}));
        s.park_pointer();
        const WindowImage panned = s.settled();
        ASSERT_FALSE(panned.empty());
        EXPECT_NE(panned, zoomed);
        EXPECT_EQ(changed_outside(panned, whole), "");
    });
}
