// Repaints of the real window leave nothing behind: a styled box blends over what the first
// paint saw, however often the window repaints, and no text leaves fragments outside the
// widgets.
#include <gtest/gtest.h>

#include <string>

#include <X11/Xlib.h>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;

namespace {

// Moves the pointer `n` times between two points of the bare background, each motion a full
// repaint, and leaves it where park_pointer leaves it.
void motions(AppSession& s, int n) {
    for (int i = 0; i < n; ++i)
        XWarpPointer(s.display(), None, s.window(), 0, 0, 0, 0, 945 + i % 2, 650);
    XSync(s.display(), False);
    s.park_pointer();
}

// The widgets' rectangles, edges included. A focused entry's outline is two pixels wide and
// centred on the edge, so one pixel more counts as the widget's.
struct Box {
    int x0, y0, x1, y1;
};
const Box kWidgets[] = {
    {20, 12, 940, 38},    {20, 40, 940, 66},    {20, 70, 940, 290},   {20, 300, 940, 530},
    {20, 545, 70, 579},   {75, 545, 135, 579},  {150, 545, 280, 579}, {295, 545, 415, 579},
    {430, 545, 550, 579}, {565, 545, 745, 579}, {20, 600, 940, 628},
};

bool inside_a_widget(int x, int y) {
    for (const Box& b : kWidgets)
        if (x >= b.x0 - 1 && x <= b.x1 + 1 && y >= b.y0 - 1 && y <= b.y1 + 1) return true;
    return false;
}

} // namespace

TEST(RepaintFaults, FiftyRepaintsLeaveTheSamePixelsAsOne) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"flat", {}},
        {"dark theme", {"--theme", "nord"}},
        {"light theme", {"--theme", "github-light"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSetup setup;
        setup.args = c.args;
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.show_example()); // no more samples from here on
        motions(s, 1);
        const WindowImage once = s.settled();
        ASSERT_FALSE(once.empty());
        motions(s, 49);
        const WindowImage fifty = s.settled();
        EXPECT_EQ(difference(fifty, once), "");
        EXPECT_EQ(s.close().status, 0);
    }
}

TEST(RepaintFaults, TextScrolledInTheEntryLeavesNoFragments) {
    struct Case {
        const char* name;
        std::vector<std::string> screen;
    };
    // With the server's built-in fonts only, the window falls back to the 6-pixel "fixed",
    // whose glyphs straddle the field's edges once the text scrolls.
    const Case cases[] = {
        {"13-pixel font", {"-screen", "0", "1280x1024x24"}},
        {"fixed font", {"-screen", "0", "1280x1024x24", "-fp", "built-ins"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSetup setup;
        setup.screen = c.screen;
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.show_example());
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
        std::string stray;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (!inside_a_widget(x, y) && image.at(x, y) != kWhite && stray.size() < 200)
                    stray += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
        EXPECT_EQ(stray, "");
        EXPECT_EQ(s.close().status, 0);
    }
}
