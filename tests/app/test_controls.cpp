// The controls of the real program, driven with the pointer and the keyboard through xdotool:
// Refresh, Stop, "Show example data", "Show all", "Top:" and the close request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/app/app_session.h"
#include "tests/support/temp_dir.h"

using namespace testsupport;
using namespace testsupport::places;
using namespace std::chrono_literals;

namespace {

// Lines of the reports so far that list `iface`.
std::size_t report_lines(AppSession& s, const std::string& iface) {
    return s.count_out("\n" + iface + std::string(16 - iface.size(), ' '));
}

// The last line of standard output that starts with `prefix`, without its newline.
std::string last_line_starting(AppSession& s, const std::string& prefix) {
    const std::string& out = s.out();
    const std::size_t at = out.rfind(prefix);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}

// A tree with fx1 dropping (5, 3 and 1 drops) and fx0 that never drops.
void three_dropping_one_quiet(FixtureNet& net) {
    for (const char* iface : {"fx0", "fx1", "fx2", "fx3"})
        net.add_interface(iface);
    net.set("fx1", "statistics/rx_dropped", 5);
    net.set("fx2", "statistics/rx_dropped", 3);
    net.set("fx3", "statistics/rx_dropped", 1);
}

// A session on the tree of three_dropping_one_quiet, past its first report.
class ControlsOnATree : public ::testing::Test {
  protected:
    void SetUp() override {
        three_dropping_one_quiet(net);
        SessionSetup setup;
        setup.net = &net;
        session = std::make_unique<AppSession>(setup);
        ASSERT_TRUE(session->ok());
        ASSERT_TRUE(session->wait_for_out(kReportHeader));
    }
    FixtureNet net;
    std::unique_ptr<AppSession> session;
};

void expect_closes_cleanly(AppSession& s) {
    ProcessResult r = s.close();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace

TEST(Controls, ShowExampleDataPrintsTheEightReportsAndShowsTheMockRun) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    const std::size_t before = s.count_out(kReportHeader);
    ASSERT_TRUE(s.show_example());
    EXPECT_EQ(s.count_out(kReportHeader), before + 8);
    EXPECT_EQ(s.count_out("peak 109.00 drops/s, 214 total drops during run\n"), 1u);
    s.park_pointer();
    WindowImage image = s.settled();
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(text_shown_at(
        s, image, kLabelTextX, kSummaryBaseline,
        "mock: 8 samples; peak 109.00 drops/s, 214 total drops (both device and qdisc)", kText,
        kWhite));
    EXPECT_TRUE(text_shown_at(s, image, kLabelTextX, kStatusBaseline, "sluicemon (mock data)",
                              kText, kWhite));
    // eth0 first, then wlan0, nothing selected; lo is left out while "Show all" is clear.
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(0), "eth0", kText, kWhite));
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(1), "wlan0", kText, kWhite));
    EXPECT_FALSE(text_shown_at(s, image, kCellX, list_row_baseline(2), "lo", kText, kWhite));

    // "Show all" re-filters the table without printing anything.
    const std::string out_before = s.out();
    ASSERT_TRUE(s.click(kCheckX, kRowY));
    s.park_pointer();
    image = s.settled();
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(2), "lo", kText, kWhite));
    EXPECT_EQ(s.pixel(kTickX, kTickY), kText);
    EXPECT_EQ(s.out(), out_before);

    // Refresh goes back to live figures: no samples yet, then a report a second later.
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.click(kRefreshX, kRowY));
    s.park_pointer();
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 1));
    expect_closes_cleanly(s);
}

TEST_F(ControlsOnATree, StopPrintsTheStopLineShowsItAndEndsTheSamples) {
    AppSession& s = *session;
    ASSERT_TRUE(s.click(kStopX, kRowY));
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after "));
    const std::string stop_line = last_line_starting(s, "sluicemon: stopped after ");
    EXPECT_NE(stop_line.find("; peak 0.00 drops/s, 0 total drops"), std::string::npos) << stop_line;
    s.park_pointer();
    const std::size_t reports = s.count_out(kReportHeader);
    WindowImage image = s.settled(1500ms); // longer than a sample's second
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(text_shown_at(s, image, kLabelTextX, kSummaryBaseline, stop_line, kText, kWhite));
    EXPECT_TRUE(text_shown_at(s, image, kLabelTextX, kStatusBaseline, "stopped", kText, kWhite));
    EXPECT_EQ(s.count_out(kReportHeader), reports);

    // A second Stop does nothing; the example run that follows shows the events were handled.
    ASSERT_TRUE(s.click(kStopX, kRowY));
    ASSERT_TRUE(s.show_example());
    EXPECT_EQ(s.count_out("sluicemon: stopped after "), 1u);

    // Refresh after the example starts sampling again.
    ASSERT_TRUE(s.click(kRefreshX, kRowY));
    s.park_pointer();
    ASSERT_TRUE(s.wait_for_out(kReportHeader, s.count_out(kReportHeader) + 1));
    expect_closes_cleanly(s);
}

TEST(Controls, PressAndReleaseOffAButtonIsNoClick) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    const std::string w = std::to_string(s.window());
    ASSERT_TRUE(
        s.xdotool({"mousemove", "--window", w, std::to_string(kStopX), std::to_string(kRowY),
                   "mousedown", "1", "mousemove", "--window", w, "850", "650", "mouseup", "1"}));
    ASSERT_TRUE(s.show_example());
    EXPECT_EQ(s.count_out("stopped"), 0u);
    expect_closes_cleanly(s);
}

// The window manager's close request and Ctrl+Q end a watch alike: status 0, the stop line
// last on standard output, and the log's shutdown row last in the log.
TEST(Controls, TheCloseRequestAndCtrlQEndARunningWatchWithItsStopLine) {
    for (const bool by_key : {false, true}) {
        SCOPED_TRACE(by_key ? "Ctrl+Q" : "close request");
        TempDir dir;
        const std::string log = dir.file("run.csv");
        SessionSetup setup;
        setup.args = {"--logging", log};
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.wait_for_out(kReportHeader));
        ProcessResult r;
        if (by_key) {
            s.focus();
            ASSERT_TRUE(s.keys({"ctrl+q"}));
            r = s.program().wait(10s);
        } else {
            r = s.close();
        }
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::size_t at = r.out.rfind("sluicemon: stopped after ");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\n', at), r.out.size() - 1) << r.out;
        EXPECT_EQ(r.err, "");
        const std::string rows = read_file(log);
        EXPECT_NE(rows.rfind(",shutdown,"), std::string::npos) << rows;
        EXPECT_EQ(rows.find('\n', rows.rfind(",shutdown,")), rows.size() - 1) << rows;
    }
}

TEST_F(ControlsOnATree, ShowAllTogglesWithThePointerAndWithSpace) {
    AppSession& s = *session;
    EXPECT_EQ(report_lines(s, "fx0"), 0u);
    EXPECT_GE(report_lines(s, "fx1"), 1u);

    ASSERT_TRUE(s.click(kCheckX, kRowY));
    s.park_pointer();
    ASSERT_TRUE(s.wait_for_pixel(kTickX, kTickY, kText));
    ASSERT_TRUE(s.wait_for_out("\nfx0  ")); // the next sample lists the quiet interface too

    s.focus();
    ASSERT_TRUE(s.keys({"space"}));
    ASSERT_TRUE(s.wait_for_pixel(kTickX, kTickY, kWhite));
    // Two reports later (the first may have been under way), fx0 is left out again.
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2));
    const std::string& out = s.out();
    const std::size_t last = out.rfind(kReportHeader);
    EXPECT_EQ(out.find("\nfx0  ", last), std::string::npos);
    EXPECT_NE(out.find("\nfx1  ", last), std::string::npos);
    expect_closes_cleanly(s);
}

TEST_F(ControlsOnATree, TheTopEntryLimitsTheNextReportAndKeepsSpaceAndReturnOnceFocused) {
    AppSession& s = *session;
    ASSERT_TRUE(s.click(kCheckX, kRowY)); // "Show all" on and focused
    ASSERT_TRUE(s.click(kEntryX, kRowY));
    s.focus();
    ASSERT_TRUE(s.keys({"End", "BackSpace", "BackSpace", "2", "space", "Return"}));
    s.park_pointer();
    // Space and Return went to the entry: the check box is still checked.
    ASSERT_TRUE(s.wait_for_pixel(kTickX, kTickY, kText));
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2));
    const std::string& out = s.out();
    const std::string last = out.substr(out.rfind(kReportHeader));
    // "2 " limits the table to the two interfaces with the most drops.
    EXPECT_NE(last.find("\nfx1  "), std::string::npos) << last;
    EXPECT_NE(last.find("\nfx2  "), std::string::npos) << last;
    EXPECT_EQ(last.find("\nfx3  "), std::string::npos) << last;
    EXPECT_EQ(last.find("\nfx0  "), std::string::npos) << last;
    expect_closes_cleanly(s);
}
