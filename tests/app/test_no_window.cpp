// The real binary with --no-window and no DISPLAY: reports once a second from fixture counters,
// and every way of ending it writes one stop line and one shutdown row.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixture_net.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const char* const kStopPrefix = "sluicemon: stopped after ";

// A fixture tree with one interface and its qdisc, a softnet table of two CPUs, and the program
// run on them with no display.
class HeadlessRun {
  public:
    HeadlessRun() {
        net_.add_interface("fx0");
        net_.set("fx0", "statistics/rx_dropped", 40);
        net_.set("fx0", "statistics/tx_dropped", 2);
        net_.set_tc("cat <<'OUT'\n"
                    "qdisc tbf 1: dev fx0 root refcnt 2 rate 1Mbit burst 2Kb lat 50ms\n"
                    " Sent 5000 bytes 50 pkt (dropped 9, overlimits 3 requeues 0)\n"
                    " backlog 3000b 2p requeues 0\n"
                    "OUT");
        // CPU 0: 7 dropped, 3 squeezed; CPU 1: 5 and 1 (hexadecimal columns).
        proc_.write("net/softnet_stat",
                    "00000100 00000007 00000003 00000000 00000000 00000000 00000000 00000000 "
                    "00000000 00000000 00000000 00000000 00000000 00000000 00000000\n"
                    "00000200 00000005 00000001 00000000 00000000 00000000 00000000 00000000 "
                    "00000000 00000000 00000000 00000000 00000000 00000000 00000000\n");
    }

    // The program with the tree as /sys/class/net and the softnet table as its /proc/net.
    std::vector<std::string> command(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {
            "unshare",
            "-m",
            "sh",
            "-c",
            "mount --bind \"$1\" /sys/class/net && mount --bind \"$2\" /proc/$$/net && shift 2 && "
            "exec \"$@\"",
            "sh",
            net_.file("net"),
            proc_.file("net"),
            sluicemon_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    EnvChanges env() const {
        EnvChanges e = net_.env("");
        e["DISPLAY"] = std::nullopt;
        return e;
    }

    FixtureNet& net() { return net_; }
    std::string file(const std::string& rel) const { return net_.file(rel); }

  private:
    FixtureNet net_;
    TempDir proc_;
};

int count_reports(const std::string& out) {
    int n = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("softnet backlog: ", 0) == 0) ++n;
    return n;
}

int count_lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

// The rows of the log after its header: the event of each.
std::vector<std::string> log_events(const std::string& path) {
    std::vector<std::string> events;
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');
        std::getline(fields, field, ',');
        std::getline(fields, field, ',');
        events.push_back(field);
    }
    return events;
}

bool wait_for_reports(Process& p, int n, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (count_reports(p.out_so_far()) >= n) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

TEST(NoWindow, ReportsOnceASecondWithTheFixtureFigures) {
    HeadlessRun run;
    // A stray word is handed on and ignored, as without --no-window.
    Process p(run.command({"--no-window", "stray"}), run.env());
    ASSERT_TRUE(wait_for_reports(p, 2, 15s)) << p.out_so_far();
    const auto second = std::chrono::steady_clock::now();
    run.net().set("fx0", "statistics/rx_dropped", 90);
    ASSERT_TRUE(wait_for_reports(p, 5, 15s)) << p.out_so_far();
    // Three more reports cannot come sooner than three seconds.
    EXPECT_GE(std::chrono::steady_clock::now() - second, 2800ms);
    p.signal(SIGINT);
    const ProcessResult r = p.wait(15s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::istringstream in(r.out);
    std::string line;
    int reports = 0;
    double rx_sum = 0;
    while (std::getline(in, line)) {
        if (line.rfind("softnet backlog: ", 0) == 0) {
            ++reports;
            EXPECT_EQ(line, "softnet backlog: dropped=12 (+0/s) time_squeezed=4 (+0/s)");
            continue;
        }
        char name[64];
        unsigned long long txqlen, backlog, qdisc_drops;
        double rx, tx, missed, fifo;
        if (std::sscanf(line.c_str(), "%63s %llu %lf %lf %lf %lf %llu %llu", name, &txqlen, &rx,
                        &tx, &missed, &fifo, &backlog, &qdisc_drops) == 8) {
            EXPECT_STREQ(name, "fx0");
            EXPECT_EQ(txqlen, 1000u);
            EXPECT_EQ(backlog, 3000u);
            EXPECT_EQ(qdisc_drops, 9u);
            EXPECT_EQ(tx, 0.0);
            rx_sum += rx;
        }
    }
    EXPECT_GE(reports, 5);
    // The 50 new drops appear in one sample, as a rate over about one second.
    EXPECT_NEAR(rx_sum, 50.0, 5.0) << r.out;
    EXPECT_EQ(count_lines_starting(r.out, kStopPrefix), 1) << r.out;
}

TEST(NoWindow, EveryEndingWritesOneStopLineAndOneShutdownRow) {
    struct Case {
        const char* name;
        int signal; // 0: the reader of standard output goes away instead
    };
    const Case cases[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"closed pipe", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run;
        const std::string log = run.file("run.csv");
        std::vector<std::string> args = {"--no-window", "--logging", log, "--interval", "0.5"};
        std::string out, err;
        int status = -1;
        if (c.signal != 0) {
            Process p(run.command(args), run.env());
            ASSERT_TRUE(wait_for_reports(p, 2, 15s)) << p.out_so_far();
            p.signal(c.signal);
            const ProcessResult r = p.wait(15s);
            ASSERT_FALSE(r.timed_out);
            status = r.status;
            out = r.out;
            err = r.err;
        } else {
            // head takes the first report's first line and leaves; a later report finds no
            // reader. The program's own status and standard error are kept in files.
            std::string script = "{ ";
            for (const std::string& word : run.command(args))
                script += "'" + word + "' ";
            script += "2>\"$0\"; echo $? >\"$1\"; } | head -n 1";
            const ProcessResult r = testsupport::run(
                {"bash", "-c", script, run.file("err"), run.file("status")}, run.env(), 20s);
            ASSERT_FALSE(r.timed_out);
            out = read_file(run.file("err")); // the stop line goes where the messages go
            err = "";
            status = std::stoi(read_file(run.file("status")));
            EXPECT_EQ(r.out.rfind("softnet backlog: ", 0), 0u) << r.out;
        }
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(count_lines_starting(out, kStopPrefix), 1) << out;
        EXPECT_EQ(count_lines_starting(err, kStopPrefix), 0) << err;
        const std::vector<std::string> events = log_events(log);
        ASSERT_GE(events.size(), 2u) << read_file(log);
        EXPECT_EQ(events.front(), "sample");
        EXPECT_EQ(events.back(), "shutdown");
        EXPECT_EQ(std::count(events.begin(), events.end(), "shutdown"), 1) << read_file(log);
    }
}

TEST(NoWindow, WithoutSysClassNetSaysSoAndExitsOne) {
    TempDir dir;
    const std::string log = dir.file("run.csv");
    // An empty /sys/class for this process alone: no net directory below it.
    const ProcessResult r =
        run({"unshare", "-m", "sh", "-c", "mount -t tmpfs none /sys/class && exec \"$@\"", "sh",
             sluicemon_path(), "--no-window", "--logging", log},
            {{"DISPLAY", std::nullopt}}, 20s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sluicemon: /sys/class/net not available on this system\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log_events(log), std::vector<std::string>{"shutdown"}) << read_file(log);
}

// --top and --all set where the table starts, and the report without a window follows them;
// a limit outside 1..128 is a usage error before anything runs.
TEST(NoWindow, TopAndAllShapeTheReport) {
    struct Case {
        std::vector<std::string> args;
        std::size_t rows; // interface lines in the first report
    };
    const Case cases[] = {
        {{"--no-window"}, 2}, // fx0 and fx2; fx1 never dropped
        {{"--no-window", "--all"}, 3},
        {{"--all", "--no-window", "--top", "1"}, 1},
        {{"--no-window", "--top=2", "--all"}, 2},
    };
    for (const Case& c : cases) {
        HeadlessRun run;
        run.net().add_interface("fx1");
        run.net().add_interface("fx2");
        run.net().set("fx2", "statistics/rx_dropped", 3);
        Process p(run.command(c.args), run.env());
        ASSERT_TRUE(wait_for_reports(p, 1, 15s)) << p.out_so_far();
        p.signal(SIGINT);
        const ProcessResult r = p.wait(15s);
        EXPECT_EQ(r.status, 0) << r.err;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line) && line.rfind("INTERFACE ", 0) != 0) {
        } // the softnet and stage lines, then the header
        std::size_t rows = 0;
        while (std::getline(in, line) && line.rfind("fx", 0) == 0)
            ++rows;
        EXPECT_EQ(rows, c.rows) << r.out;
    }
    HeadlessRun run;
    Process p(run.command({"--no-window", "--top", "129"}), run.env());
    const ProcessResult r = p.wait(15s);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("error: invalid --top '129' (want a whole number 1..128)\n", 0), 0u)
        << r.err;
    EXPECT_EQ(r.out, "");
}
