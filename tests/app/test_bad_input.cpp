// Input the program must take in its stride: events and messages of kinds it ignores, other
// mouse buttons, a storm of pointer motion, and letters and huge numbers typed into "Top:".
#include <gtest/gtest.h>

#include <string>

#include <X11/Xlib.h>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;
using namespace std::chrono_literals;

namespace {

// Interfaces fx0 .. fx4, each with drops, so that the limit shows in the report.
void five_dropping(FixtureNet& net) {
    for (int i = 0; i < 5; ++i) {
        const std::string iface = "fx" + std::to_string(i);
        net.add_interface(iface);
        net.set(iface, "statistics/rx_dropped", static_cast<uint64_t>(10 - i));
    }
}

// Interface lines in the last report of the output.
std::size_t rows_in_last_report(AppSession& s) {
    const std::string& out = s.out();
    const std::size_t at = out.rfind(kReportHeader);
    if (at == std::string::npos) return 0;
    std::size_t n = 0;
    for (std::size_t pos = out.find("\nfx", at); pos != std::string::npos;
         pos = out.find("\nfx", pos + 1))
        ++n;
    return n;
}

} // namespace

TEST(BadInput, IgnoredEventsOtherButtonsAndOtherMessagesChangeNothing) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    Display* d = s.display();
    // Events sent straight to the window, of kinds the dispatch ignores.
    for (int type : {KeyRelease, EnterNotify, LeaveNotify, FocusIn, PropertyNotify, ConfigureNotify,
                     ReparentNotify, SelectionClear, MappingNotify}) {
        XEvent ev{};
        ev.type = type;
        ev.xany.window = s.window();
        XSendEvent(d, s.window(), False, NoEventMask, &ev);
    }
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = s.window();
    message.xclient.message_type = XInternAtom(d, "_SOMETHING_ELSE", False);
    message.xclient.format = 8;
    XSendEvent(d, s.window(), False, NoEventMask, &message);
    XSync(d, False);
    // Other buttons on a button, and a release of button 3 while Stop is held with button 1.
    ASSERT_TRUE(s.click(kStopX, kRowY, 3));
    ASSERT_TRUE(s.click(kStopX, kRowY, 2));
    const std::string w = std::to_string(s.window());
    ASSERT_TRUE(s.xdotool({"mousemove", "--window", w, std::to_string(kStopX),
                           std::to_string(kRowY), "mousedown", "1", "click", "3", "mousemove",
                           "--window", w, "850", "650", "mouseup", "1"}));
    ASSERT_TRUE(s.show_example()); // everything before it was handled
    EXPECT_EQ(s.count_out("stopped"), 0u);
    ProcessResult r = s.close();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(BadInput, AMotionStormPostponesTheNextSampleUntilItEnds) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    for (int i = 0; i < 3000; ++i)
        XWarpPointer(s.display(), None, s.window(), 0, 0, 0, 0, 100 + i % 500, 100 + i % 200);
    XSync(s.display(), False);
    const std::size_t reports = s.count_out(kReportHeader);
    // The program works through every motion, then samples after one quiet second.
    EXPECT_TRUE(s.wait_for_out(kReportHeader, reports + 1, 60s));
    EXPECT_EQ(s.close().status, 0);
}

TEST(BadInput, LettersAndHugeNumbersInTopAreRefusedAndTheLimitStays) {
    struct Case {
        const char* typed; // replaces the entry's text, then Return
        std::size_t rows;  // interfaces listed by the next reports
    };
    const Case cases[] = {
        {"abc", 5}, // refused: the limit of 20 stays
        {"3x7", 5}, {"99999999999999999999999", 5}, {"-4", 5}, {"0", 5}, {"3", 3}, // taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FixtureNet net;
        five_dropping(net);
        SessionSetup setup;
        setup.net = &net;
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.wait_for_out(kReportHeader));
        ASSERT_TRUE(s.click(kEntryX, kRowY));
        s.focus();
        ASSERT_TRUE(s.keys({"End", "BackSpace", "BackSpace"}));
        ASSERT_TRUE(s.type(c.typed));
        ASSERT_TRUE(s.keys({"Return"}));
        s.park_pointer();
        const std::size_t reports = s.count_out(kReportHeader);
        ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2));
        EXPECT_EQ(rows_in_last_report(s), c.rows);
        EXPECT_EQ(s.close().status, 0);
    }
}
