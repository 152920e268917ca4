// Events that another X client forges with XSendEvent: a ConfigureNotify that lies about the
// window's size, and floods of forged Expose and ConfigureNotify. The window keeps its real size
// in mind, paints all of itself and answers its controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <X11/Xlib.h>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;
using namespace std::chrono_literals;

namespace {

// Sends `count` forged events to the window from the test's own connection, alternating a
// ConfigureNotify of a size the window does not have and an Expose of its whole area.
void forge(AppSession& s, int count, int width, int height) {
    Display* d = s.display();
    for (int i = 0; i < count; ++i) {
        XEvent e{};
        if (i % 2 == 0) {
            e.xconfigure.type = ConfigureNotify;
            e.xconfigure.display = d;
            e.xconfigure.event = s.window();
            e.xconfigure.window = s.window();
            e.xconfigure.width = width + i % 7;
            e.xconfigure.height = height + i % 5;
            XSendEvent(d, s.window(), False, StructureNotifyMask, &e);
        } else {
            e.xexpose.type = Expose;
            e.xexpose.display = d;
            e.xexpose.window = s.window();
            e.xexpose.width = 960;
            e.xexpose.height = 680;
            XSendEvent(d, s.window(), False, ExposureMask, &e);
        }
        if (i % 1024 == 0) XFlush(d);
    }
    XSync(d, False);
}

std::string last_line_starting(AppSession& s, const std::string& prefix) {
    const std::string& out = s.out();
    const std::size_t at = out.rfind(prefix);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}

TEST(ForgedEvents, TheWindowKeepsItsSizeAndAnswers) {
    struct Case {
        const char* what;
        int count;
        int width, height;
    } const cases[] = {
        {"one ConfigureNotify of 300x120", 1, 300, 120},
        {"200000 forged ConfigureNotify and Expose", 200000, 200, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureNet net;
        net.add_interface("fx0");
        net.set("fx0", "statistics/rx_dropped", 5);
        SessionSetup setup;
        setup.net = &net;
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.wait_for_out(kReportHeader));
        s.park_pointer();
        forge(s, c.count, c.width, c.height);
        // Samples go on after the forgery; then Stop, whose line the summary must show.
        const std::size_t reports = s.count_out(kReportHeader);
        ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2, 20s));
        ASSERT_TRUE(s.click(kStopX, kRowY));
        ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after ", 1, 20s));
        const std::string stop_line = last_line_starting(s, "sluicemon: stopped after ");
        s.park_pointer();
        WindowImage image = s.settled(1500ms);
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(image.width, 960);
        EXPECT_EQ(image.height, 680);
        EXPECT_TRUE(
            text_shown_at(s, image, kLabelTextX, kSummaryBaseline, stop_line, kText, kWhite))
            << "the window does not show its whole picture after the forged events";
        ProcessResult r = s.close(20s);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

} // namespace
