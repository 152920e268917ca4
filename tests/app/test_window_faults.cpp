// The window against what other programs do to it: events that another X client forges with
// XSendEvent (a ConfigureNotify that lies about the window's size, floods of forged Expose and
// ConfigureNotify), after which it keeps its real size in mind, paints all of itself and
// answers its controls; and a reader of the report that never reads, which must not keep the
// window from closing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include "tests/app/app_session.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_title.h"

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

// A pipe of 4096 bytes that nobody reads takes less than one report of 60 interfaces: the window
// still closes at once when asked, and the reports that could not go are counted.
TEST(StalledReport, TheWindowStillClosesWhenAsked) {
    Xvfb server;
    ASSERT_TRUE(server.ok());
    FixtureNet net;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "fx" + std::to_string(i);
        net.add_interface(name);
        net.set(name, "statistics/rx_dropped", 10 + i);
    }
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
    const std::string err = net.file("err");
    // The log's rows (written by a thread of their own) are the clock the test waits by.
    const std::string log = net.file("run.csv");
    ProgramRun program(net, {"--logging", log, "--interval", "0.2"}, fds[1], err, "",
                       server.display());
    XClient client(server.display());
    const Window window = client.wait_for_window(kWindowTitle);
    ASSERT_NE(window, 0u);
    // The first report arrives; a report of 20 rows is more than half of the pipe, and a
    // write that does not fit what is left waits whole, so the next one finds the pipe full.
    auto queued = [&] {
        int n = 0;
        ioctl(fds[0], FIONREAD, &n);
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (queued() < 2048 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(queued(), 2048) << read_file(err);
    // Two more seconds: the samples in them find the pipe full.
    auto rows = [&] {
        const std::string text = read_file(log);
        std::size_t n = 0;
        for (std::size_t at = text.find(",sample,"); at != std::string::npos;
             at = text.find(",sample,", at + 1))
            ++n;
        return n;
    };
    const std::size_t rows_then = rows();
    while (rows() < rows_then + 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(rows(), rows_then + 10);
    client.send_delete_request(window);
    EXPECT_EQ(program.wait(10s), 0) << "the window did not close";
    const std::string said = read_file(err);
    EXPECT_NE(said.find("dropped whole: standard output was not read fast enough"),
              std::string::npos)
        << said;
    close(fds[0]);
    close(fds[1]);
}

} // namespace
