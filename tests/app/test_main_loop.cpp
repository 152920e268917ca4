// The main loop's wait-then-sample rule, seen from outside through the per-sample reports.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "tests/app/x_client.h"
#include "tests/support/fixture_net.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_title.h"
#include "tests/support/xvfb.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const std::string kReportHeader = "INTERFACE        TXQLEN";

size_t count_reports(const std::string& out) {
    size_t n = 0;
    for (size_t pos = out.find(kReportHeader); pos != std::string::npos;
         pos = out.find(kReportHeader, pos + 1))
        ++n;
    return n;
}

// The RX-DROP/s figure of `name` in each report that lists it, in order.
std::vector<double> rx_rates_of(const std::string& out, const std::string& name) {
    std::vector<double> rates;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
        std::istringstream fields(line.substr(name.size()));
        unsigned long long txqlen = 0;
        double rx = 0;
        if (fields >> txqlen >> rx) rates.push_back(rx);
    }
    return rates;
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

// The binary over a fixture tree on a private server, with its window found (0 when none).
struct FixtureRun {
    explicit FixtureRun(const FixtureNet& net, const std::vector<std::string>& args = {})
        : program(net.command(sluicemon_path(), args), net.env(xvfb.display())),
          client(xvfb.display()), window(client.wait_for_window(testsupport::kWindowTitle)) {}
    Xvfb xvfb;
    Process program;
    XClient client;
    Window window;
};

} // namespace

TEST(MainLoop, PointerMotionDoesNotHoldSamplesBack) {
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    Process program({sluicemon_path()}, {{"DISPLAY", xvfb.display()}});
    XClient client(xvfb.display());
    Window w = client.wait_for_window(testsupport::kWindowTitle);
    ASSERT_NE(w, 0u);
    Display* d = client.display();

    // Keep the pointer moving over the window for three seconds: a motion event every 100 ms
    // never leaves the connection quiet for a whole second, and the samples come all the same.
    auto reports_before = count_reports(program.out_so_far());
    for (int i = 0; i < 30; ++i) {
        XWarpPointer(d, None, w, 0, 0, 0, 0, 100 + (i % 2) * 10, 100);
        XFlush(d);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_GE(count_reports(program.out_so_far()), reports_before + 2);

    ProcessResult r = close_window(client, w, program);
}

TEST(MainLoop, QuietWindowSamplesOncePerSecond) {
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    Process program({sluicemon_path()}, {{"DISPLAY", xvfb.display()}});
    XClient client(xvfb.display());
    Window w = client.wait_for_window(testsupport::kWindowTitle);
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
    Window w = client.wait_for_window(testsupport::kWindowTitle);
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
    Window w = client.wait_for_window(testsupport::kWindowTitle);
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
        Window w = client.wait_for_window(testsupport::kWindowTitle);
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

TEST(MainLoop, RatesStayPerSecondWhileThePointerMoves) {
    // ramp0's rx_dropped rises by 1000 a second, kept current every 10 ms.
    FixtureNet net;
    net.add_interface("ramp0");
    std::atomic<bool> ramping{true};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread ramp([&] {
        while (ramping) {
            const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
            net.set("ramp0", "statistics/rx_dropped", static_cast<uint64_t>(1000 * t.count()));
            std::this_thread::sleep_for(10ms);
        }
    });
    struct StopRamp {
        std::atomic<bool>& flag;
        std::thread& thread;
        ~StopRamp() {
            flag = false;
            thread.join();
        }
    } stop_ramp{ramping, ramp};

    FixtureRun run(net);
    Process& program = run.program;
    Window w = run.window;
    ASSERT_NE(w, 0u) << program.wait(1s).err;
    Display* d = run.client.display();
    ASSERT_TRUE(wait_for_reports(program, 1, 10s));

    // Hover over the graph for four seconds: no quiet second, and the samples go on.
    const size_t before = count_reports(program.out_so_far());
    for (int i = 0; i < 40; ++i) {
        XWarpPointer(d, None, w, 0, 0, 0, 0, 300 + (i % 2) * 10, 200);
        XFlush(d);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(count_reports(program.out_so_far()), before + 3);
    ProcessResult r = close_window(run.client, w, program);

    const std::vector<double> rates = rx_rates_of(r.out, "ramp0");
    ASSERT_GE(rates.size(), before + 2) << r.out;
    for (double rate : rates) {
        EXPECT_GT(rate, 900.0) << r.out;
        EXPECT_LT(rate, 1100.0) << r.out;
    }
}

TEST(MainLoop, ATcThatNeverEndsNeitherStopsSamplingNorOutlivesTheRun) {
    // Each stand-in notes its processes' pids, then never ends in its own way.
    struct Case {
        const char* what;
        const char* script;
    } const cases[] = {
        {"hangs", "echo $$ >> \"$0.pids\"; exec sleep 60"},
        {"prints without end", "echo $$ >> \"$0.pids\"; exec yes 'qdisc pfifo 0: dev fx0 root'"},
        {"leaves a child holding the pipe", "sleep 60 & echo $! >> \"$0.pids\"; exit 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureNet net;
        net.add_interface("fx0");
        net.set_tc(c.script);
        const std::string pids = net.file("bin/tc.pids");
        const std::string log = net.file("run.csv");
        FixtureRun run(net, {"--logging", log});
        Process& program = run.program;
        ASSERT_NE(run.window, 0u) << program.wait(1s).err;
        // Samples go on, one for each tc that was cut off.
        ASSERT_TRUE(wait_for_reports(program, 2, 20s)) << program.out_so_far();

        // Stopped while a tc runs: the run ends with its shutdown row and takes tc with it.
        const size_t started = read_file(pids).size();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (read_file(pids).size() == started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        program.signal(SIGTERM);
        ProcessResult r = program.wait(10s);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(read_file(log).find(",sluicemon,shutdown,,"), std::string::npos);
        std::istringstream listed(read_file(pids));
        for (pid_t pid; listed >> pid;)
            EXPECT_TRUE(wait_until_ended(pid)) << "tc stand-in " << pid << " outlived the run";
    }
}

TEST(MainLoop, HostileCountersReachTheReportTamed) {
    // An interface named with a terminal colour sequence, and a tc whose fq_pie block repeats
    // its drop count on a statistics line.
    FixtureNet net;
    const std::string red = "e\x1b[31m";
    net.add_interface("fx0");
    net.add_interface(red);
    net.set_tc("printf 'qdisc fq_pie 8001: dev fx0 root refcnt 2 limit 10240p\\n'\n"
               "printf ' Sent 1000 bytes 10 pkt (dropped 80, overlimits 0 requeues 0)\\n'\n"
               "printf ' backlog 1514b 1p requeues 0\\n'\n"
               "printf '  pkts_in 20811 overlimit 0 overmemory 0 dropped 80 ecn_mark 0\\n'\n"
               "printf 'qdisc pfifo 0: dev e\\033[31m root\\n'\n"
               "printf ' Sent 0 bytes 0 pkt (dropped 7, overlimits 0 requeues 0)\\n'\n");
    FixtureRun run(net);
    Process& program = run.program;
    Window w = run.window;
    ASSERT_NE(w, 0u) << program.wait(1s).err;
    ASSERT_TRUE(wait_for_reports(program, 1, 10s));
    ProcessResult r = close_window(run.client, w, program);

    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no control byte reaches the terminal";
    std::istringstream in(r.out);
    int fx0_lines = 0, red_lines = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        unsigned long long txqlen = 0, backlog = 0, drops = 0;
        double rates[4];
        if (!(fields >> name >> txqlen >> rates[0] >> rates[1] >> rates[2] >> rates[3] >> backlog >>
              drops))
            continue;
        if (name == "fx0") {
            ++fx0_lines;
            EXPECT_EQ(drops, 80u) << line;
            EXPECT_EQ(backlog, 1514u) << line;
        } else if (name == "e?[31m") {
            ++red_lines;
            EXPECT_EQ(drops, 7u) << "matched with tc by the real name: " << line;
        }
    }
    EXPECT_GE(fx0_lines, 1) << r.out;
    EXPECT_EQ(red_lines, fx0_lines) << r.out;
}
