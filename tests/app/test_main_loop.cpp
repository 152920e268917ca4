// The main loop's wait-then-sample rule, seen from outside through the per-sample reports.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "tests/app/x_client.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const char* const kTitle = "sluicemon - panelkit";
const std::string kReportHeader = "INTERFACE        TXQLEN";

size_t count_reports(const std::string& out) {
    size_t n = 0;
    for (size_t pos = out.find(kReportHeader); pos != std::string::npos;
         pos = out.find(kReportHeader, pos + 1))
        ++n;
    return n;
}

// Waits until `program` has printed at least `n` reports; false on timeout.
bool wait_for_reports(Process& program, size_t n, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (count_reports(program.out_so_far()) >= n) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Sends the close request and waits for the run to end with status 0.
ProcessResult close_window(XClient& client, Window w, Process& program) {
    client.send_delete_request(w);
    ProcessResult r = program.wait(10s);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
}

} // namespace

TEST(MainLoop, PointerMotionPostponesSamplingUntilOneQuietSecond) {
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    Process program({sluicemon_path()}, {{"DISPLAY", xvfb.display()}});
    XClient client(xvfb.display());
    Window w = client.wait_for_window(kTitle);
    ASSERT_NE(w, 0u);
    Display* d = client.display();

    // Keep the pointer moving over the window for three seconds: a motion event every 100 ms
    // never leaves the connection quiet for a whole second.
    auto reports_before = count_reports(program.out_so_far());
    for (int i = 0; i < 30; ++i) {
        XWarpPointer(d, None, w, 0, 0, 0, 0, 100 + (i % 2) * 10, 100);
        XFlush(d);
        std::this_thread::sleep_for(100ms);
    }
    // A sample may have been due just as the motion began; none may follow during it.
    auto reports_during = count_reports(program.out_so_far());
    EXPECT_LE(reports_during, reports_before + 1);

    // Once the pointer rests, the next sample follows after one quiet second.
    std::this_thread::sleep_for(1600ms);
    EXPECT_GT(count_reports(program.out_so_far()), reports_during);

    ProcessResult r = close_window(client, w, program);
}

TEST(MainLoop, QuietWindowSamplesOncePerSecond) {
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    Process program({sluicemon_path()}, {{"DISPLAY", xvfb.display()}});
    XClient client(xvfb.display());
    Window w = client.wait_for_window(kTitle);
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(3500ms);
    size_t n = count_reports(program.out_so_far());
    EXPECT_GE(n, 2u);
    EXPECT_LE(n, 4u);
    ProcessResult r = close_window(client, w, program);
}

TEST(MainLoop, NoInterfaceDirectoryMeansNoSamplesButTheWindowRuns) {
    // A private mount namespace hides /sys/class behind an empty tmpfs, so /sys/class/net is
    // missing for the program alone.
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    Process program({"unshare", "-m", "sh", "-c", "mount -t tmpfs none /sys/class && exec \"$0\"",
                     sluicemon_path()},
                    {{"DISPLAY", xvfb.display()}});
    XClient client(xvfb.display());
    Window w = client.wait_for_window(kTitle);
    ASSERT_NE(w, 0u) << program.wait(1s).err;
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(count_reports(program.out_so_far()), 0u);
    ProcessResult r = close_window(client, w, program);
    EXPECT_EQ(r.out, "");
}

TEST(MainLoop, TwoThousandInheritedDescriptorsKeepSampling) {
    // The X connection then gets a number far above 1023, the last one an fd_set can hold.
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    Process program(
        {"bash", "-c",
         "ulimit -n 4096 && for ((i = 3; i < 2003; i++)); do eval \"exec $i</dev/null\"; "
         "done && exec \"$0\"",
         sluicemon_path()},
        {{"DISPLAY", xvfb.display()}});
    XClient client(xvfb.display());
    Window w = client.wait_for_window(kTitle);
    ASSERT_NE(w, 0u) << program.wait(1s).err;
    EXPECT_TRUE(wait_for_reports(program, 2, 10s)) << program.out_so_far();
    ProcessResult r = close_window(client, w, program);
    EXPECT_EQ(r.err, "");
}

TEST(MainLoop, ClosedStandardDescriptorsAtStart) {
    // A closed standard descriptor would be taken by the X connection, and the report or a
    // message would then be written into the protocol stream.
    const char* const redirections[] = {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"};
    for (const char* redirection : redirections) {
        SCOPED_TRACE(redirection);
        Xvfb xvfb;
        ASSERT_TRUE(xvfb.ok());
        TempDir dir;
        const std::string log = dir.file("run.csv");
        Process program({"sh", "-c", std::string("exec \"$0\" --logging \"$1\" ") + redirection,
                         sluicemon_path(), log},
                        {{"DISPLAY", xvfb.display()}});
        XClient client(xvfb.display());
        Window w = client.wait_for_window(kTitle);
        ASSERT_NE(w, 0u);
        // Samples go on and the window still answers the server after them.
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            XWindowAttributes attrs;
            ASSERT_TRUE(XGetWindowAttributes(client.display(), w, &attrs));
            std::this_thread::sleep_for(100ms);
        }
        ProcessResult r = close_window(client, w, program);
        EXPECT_NE(read_file(log).find(",sluicemon,shutdown,,"), std::string::npos);
    }
}
