// The real binary without a window against what a hostile or broken host does to it: outputs that
// stall, fill up or lose their reader, another process's lock on the log, tc stand-ins that are
// killed, escape or are planted, and links of another user in a shared directory.
#include <algorithm>
#include <memory>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixture_net.h"
#include "tests/support/process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/throwaway_user.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

int count_lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

int sample_rows(const std::string& log) {
    return count_of(read_file(log), ",sluicemon,sample,");
}

// Polls `done` every 20 ms until it holds or `timeout` passes.
template <typename F> bool wait_for(F done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A tree of `count` interfaces, each with drops, so that every report lists them all (about
// 100 bytes a line).
void add_dropping_interfaces(FixtureNet& net, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = "fx" + std::to_string(i);
        net.add_interface(name);
        net.set(name, "statistics/rx_dropped", 10 + i);
    }
}

// Output that cannot keep up or cannot be written: the run goes on, rows keep coming, a stop
// signal ends it at once, and what was lost is said.
TEST(NoWindowFaults, ReportOutputThatStallsOrFails) {
    struct Case {
        const char* what;
        const char* target; // "pipe": a pipe of 4096 bytes that nobody reads; else a path
        int status;
        const char* said; // on standard error, once
    } const cases[] = {
        {"a pipe nobody reads", "pipe", 0,
         "dropped whole: standard output was not read fast enough"},
        {"/dev/full", "/dev/full", 1,
         "sluicemon: the report on standard output is being lost: No space left on device"},
        {"a full disk", "small/report.txt", 1,
         "sluicemon: the report on standard output is being lost: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureNet net;
        add_dropping_interfaces(net, 60);
        const std::string log = net.file("run.csv");
        const std::string err = net.file("err");
        int fds[2] = {-1, -1};
        int out = -1;
        std::string prefix;
        if (std::strcmp(c.target, "pipe") == 0) {
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            ASSERT_EQ(fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
            out = fds[1];
        } else if (c.target[0] == '/') {
            out = open(c.target, O_WRONLY | O_CLOEXEC);
        } else {
            // A tmpfs of 8 KiB in the program's own mount namespace, its output there.
            ASSERT_EQ(mkdir(net.file("small").c_str(), 0755), 0);
            out = open("/dev/null", O_WRONLY | O_CLOEXEC);
            prefix = "exec unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs \"$0\" && exec \"$@\" "
                     ">\"$0/"
                     "report.txt\"' " +
                     net.file("small");
        }
        ASSERT_GE(out, 0);
        ProgramRun program(net, {"--no-window", "--logging", log, "--interval", "0.2"}, out, err,
                           prefix);
        // Rows go on while the output is stuck: the reports cannot hold the loop.
        EXPECT_TRUE(wait_for([&] { return sample_rows(log) >= 12; })) << read_file(log);
        if (c.status != 0) {
            // The loss is said as soon as it is seen, and the rows go on after it.
            EXPECT_TRUE(wait_for([&] { return count_of(read_file(err), c.said) > 0; }));
            const int rows = sample_rows(log);
            EXPECT_TRUE(wait_for([&] { return sample_rows(log) >= rows + 5; }));
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(), c.status) << read_file(err);
        const std::string said = read_file(err);
        EXPECT_EQ(count_of(said, c.said), 1) << said;
        EXPECT_EQ(count_lines_starting(said, "sluicemon: stopped after "), 1)
            << "the stop line goes where the messages go when the report cannot take it";
        EXPECT_EQ(count_of(read_file(log), ",sluicemon,shutdown,"), 1) << read_file(log);
        close(out);
        if (fds[0] >= 0) close(fds[0]);
    }
}

// Rows that cannot be written are said once with the reason; a lock held by someone else holds
// up neither the rows nor the samples.
TEST(NoWindowFaults, LogThatFillsUpLosesItsReaderOrIsLocked) {
    struct Case {
        const char* what;
        const char* said;
    } const cases[] = {
        {"a full disk", "are being lost: No space left on device"},
        {"a FIFO whose reader left", "are being lost: its reader has gone"},
        {"locked by another process",
         "is locked by another process; rows are written without waiting for it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureNet net;
        add_dropping_interfaces(net, 1);
        std::string log = net.file("run.csv");
        std::string prefix;
        int reader = -1;
        std::unique_ptr<Process> lock;
        if (std::strcmp(c.what, "a full disk") == 0) {
            ASSERT_EQ(mkdir(net.file("small").c_str(), 0755), 0);
            log = net.file("small/run.csv");
            // A tmpfs of one page, taken by another file: not even the header fits.
            prefix = "exec unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs \"$0\" && "
                     "head -c 4096 /dev/zero > \"$0/fill\" && exec \"$@\"' " +
                     net.file("small");
        } else if (std::strcmp(c.what, "a FIFO whose reader left") == 0) {
            log = net.file("run.fifo");
            ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
            reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        } else {
            lock = std::make_unique<Process>(
                std::vector<std::string>{"flock", "-x", log, "sleep", "60"});
            ASSERT_TRUE(wait_for([&] { return access(log.c_str(), F_OK) == 0; }));
        }
        const std::string err = net.file("err");
        const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ProgramRun program(net, {"--no-window", "--logging", log, "--interval", "0.2"}, out, err,
                           prefix);
        if (reader >= 0) {
            // The header arrives, then the reader leaves.
            std::string got;
            ASSERT_TRUE(wait_for([&] {
                char buf[4096];
                const ssize_t n = read(reader, buf, sizeof buf);
                if (n > 0) got.append(buf, static_cast<std::size_t>(n));
                return got.find('\n') != std::string::npos;
            }));
            close(reader);
        }
        EXPECT_TRUE(wait_for([&] { return count_of(read_file(err), c.said) > 0; }))
            << read_file(err);
        if (lock) {
            // Rows keep their pace under the lock: a dozen while the lock is held.
            EXPECT_TRUE(wait_for([&] { return sample_rows(log) >= 12; })) << read_file(log);
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(), 0) << read_file(err);
        EXPECT_EQ(count_of(read_file(err), c.said), 1) << read_file(err);
        close(out);
    }
}

int count_reports(const std::string& out) {
    return count_lines_starting(out, "softnet backlog: ");
}

// The program's own tc: a stand-in written by the case, first on PATH; its pids in PIDS.
struct TcCase {
    const char* what;
    std::string script; // body of the stand-in; $P names a file for pids
    bool escapes;       // pids listed in $P must all be gone while the program still runs
    bool planted;       // the stand-in's directory is world-writable: root must not run it
};

// tc killed mid-output, tc that leaves a session behind, tc planted where others may write.
TEST(NoWindowFaults, TcThatIsKilledEscapesOrIsPlanted) {
    const std::string full = "printf 'qdisc pfifo 0: dev fx0 root refcnt 2 limit 5p\\n Sent 0 "
                             "bytes 0 pkt (dropped 500, overlimits 0 requeues 0)\\n backlog 0b 0p "
                             "requeues 0\\n'";
    const TcCase cases[] = {
        // Every second answer is cut short by SIGKILL, as the out-of-memory killer does, after
        // the qdisc line and before its figures: the counter fixed at 500 adds nothing.
        {"killed mid-output",
         "n=$(cat \"$P.n\" 2>/dev/null || echo 0); echo $((n + 1)) > \"$P.n\"\n"
         "if [ $((n % 2)) = 1 ]; then printf 'qdisc pfifo 0: dev fx0 root refcnt 2\\n'; "
         "kill -KILL $$; fi\n" +
             full,
         false, false},
        // A child in a session of its own escapes the group kill: none may stay.
        {"leaves a session behind",
         "n=$(cat \"$P\" 2>/dev/null | wc -l)\n"
         "setsid sh -c 'echo $$ >> \"$P\"; exec sleep 300' </dev/null >/dev/null 2>&1 &\n"
         "while [ \"$(cat \"$P\" | wc -l)\" -le \"$n\" ]; do :; done\n" +
             full,
         true, false},
        {"planted in a directory anyone may write", "touch \"$P.ran\"\n" + full, false, true},
    };
    for (const TcCase& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureNet net;
        net.add_interface("fx0");
        net.set("fx0", "statistics/rx_dropped", 7);
        const std::string pids = net.file("pids");
        net.set_tc("P='" + pids + "'; export P\n" + c.script);
        if (c.planted) {
            ASSERT_EQ(chmod(net.file("bin").c_str(), 0777), 0);
        }
        EnvChanges env = net.env("");
        env["DISPLAY"] = std::nullopt;
        Process p(net.command(sluicemon_path(), {"--no-window"}), env);
        ASSERT_TRUE(wait_for([&] { return count_reports(p.out_so_far()) >= 5; }, 30s))
            << p.out_so_far();
        std::vector<pid_t> listed;
        {
            std::istringstream in(read_file(pids));
            for (pid_t pid; in >> pid;)
                listed.push_back(pid);
        }
        if (c.escapes) {
            EXPECT_GE(listed.size(), 3u);
            // All but the one of the tc that may be running right now are gone already.
            int left = 0;
            for (pid_t pid : listed)
                left += wait_until_ended(pid, 5s) ? 0 : 1;
            EXPECT_LE(left, 1);
        }
        p.signal(SIGTERM);
        const ProcessResult r = p.wait(15s);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        {
            std::istringstream in(read_file(pids));
            for (pid_t pid; in >> pid;) {
                const bool ended = wait_until_ended(pid, 5s);
                EXPECT_TRUE(ended) << "pid " << pid << " was left running";
                if (!ended) kill(pid, SIGKILL); // the test itself leaves nothing behind
            }
        }
        const std::size_t stop = r.out.find("sluicemon: stopped after ");
        ASSERT_NE(stop, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" drops/s, 0 total drops", stop), std::string::npos)
            << r.out.substr(stop);
        if (c.planted) {
            EXPECT_FALSE(access((pids + ".ran").c_str(), F_OK) == 0) << "root ran a planted tc";
            EXPECT_NE(r.err.find("sluicemon: running as root, so not running " + net.file("bin") +
                                 "/tc (" + net.file("bin") + " is writable by others)\n"),
                      std::string::npos)
                << r.err;
        }
    }
}

// A sticky directory that everyone may write, as /tmp is, with links that another user (made for
// the test) or root itself put there; the host's fs.protected_symlinks may be 0.
TEST(NoWindowFaults, LogInASharedDirectory) {
    ThrowawayUser other;
    ASSERT_NE(other.uid(), static_cast<uid_t>(-1)) << "useradd failed";
    FixtureNet net;
    net.add_interface("fx0");
    const std::string shared = net.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(net.file("private").c_str(), 0700), 0);
    TempDir files;
    struct Case {
        const char* what;
        std::string target; // what the link points at
        bool others_link;   // the link belongs to the other user, else to root
        std::string log;    // the path given, below the shared directory
        int status;
        std::string said; // part of standard error; "" when the run goes on
    };
    const std::string victim = net.file("private/victim");
    const Case cases[] = {
        {"another user's link to root's file", victim, true, "log.csv", 2,
         "refusing to follow the symbolic link " + shared + "/log.csv: it belongs to uid " +
             std::to_string(other.uid()) + " in the sticky directory " + shared +
             ", which others may write to"},
        {"another user's link to root's directory", net.file("private"), true, "dir/victim", 2,
         "refusing to follow the symbolic link " + shared + "/dir: it belongs to uid"},
        {"root's own link", net.file("private/own.csv"), false, "own.csv", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.write("victim.txt", "");
        ASSERT_EQ(std::rename(files.file("victim.txt").c_str(), victim.c_str()), 0);
        const std::string name = c.log.substr(0, c.log.find('/'));
        const std::string link = shared + "/" + name;
        unlink(link.c_str());
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        if (c.others_link) {
            ASSERT_EQ(lchown(link.c_str(), other.uid(), static_cast<gid_t>(-1)), 0);
        }
        EnvChanges env = net.env("");
        env["DISPLAY"] = std::nullopt;
        Process p(net.command(sluicemon_path(), {"--no-window", "--logging", shared + "/" + c.log}),
                  env);
        if (c.status == 0) {
            ASSERT_TRUE(wait_for([&] { return count_reports(p.out_so_far()) >= 1; }));
            p.signal(SIGTERM);
        }
        const ProcessResult r = p.wait(15s);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.said.empty()) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        EXPECT_EQ(read_file(victim), "") << "root's file was written through another's link";
        if (c.status == 0) {
            EXPECT_EQ(count_of(read_file(c.target), ",sluicemon,shutdown,"), 1);
        }
    }
}

// The first line of a file that is not a log is quoted only when it looks like a CSV header:
// run as root, the message would otherwise show any file's first line.
TEST(NoWindowFaults, TheHeaderCheckRevealsNothing) {
    TempDir dir;
    struct Case {
        std::string content;
        std::string said;
    } const cases[] = {
        {"root:$y$j9T$secrethash:19000:0:99999:7:::\n",
         "exists and is not a sluicemon log (its first line is not a CSV header)"},
        {"when,who,what\n", "exists with different header 'when,who,what'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        dir.write("file", c.content);
        const ProcessResult r =
            run({sluicemon_path(), "--no-window", "--logging", dir.file("file")},
                {{"DISPLAY", std::nullopt}}, 15s);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.file("file")), c.content);
    }
}

// The open descriptors of process `pid`.
int open_descriptors(pid_t pid) {
    int n = 0;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return -1;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

std::string stop_total(const std::string& out) {
    const std::size_t stop = out.find("sluicemon: stopped after ");
    if (stop == std::string::npos) return "(no stop line)";
    const std::size_t at = out.find(" drops/s, ", stop);
    return out.substr(at + 10, out.find(" total drops", at) - at - 10);
}

// Writes a counter file whole (by a rename), wherever the tree is at the moment.
void write_counter(const std::string& path, uint64_t value) {
    {
        std::ofstream out(path + ".new");
        out << value << "\n";
    }
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// A reading that fails adds nothing and invents nothing: the counter holds its last value, and
// the first good reading after it counts only what happened since the last good one. fx0's
// rx_dropped goes from 1000 to 1200 while the fault lasts and to 1500 before it ends, so the
// run's total is 500 whatever the number of samples in between.
TEST(NoWindowFaults, FailedReadsAddNothing) {
    enum Fault { unreadable_file, few_descriptors, no_descriptors, directory_gone };
    struct Case {
        const char* what;
        Fault fault;
        std::string said;
    } const cases[] = {
        {"a counter file that cannot be read", unreadable_file,
         "sluicemon: some counters could not be read (Is a directory): each keeps its last value "
         "and adds nothing until it can be read again\n"},
        {"descriptors for the directory only (prlimit)", few_descriptors,
         "sluicemon: some counters could not be read (Too many open files)"},
        {"no descriptor left (prlimit)", no_descriptors,
         "sluicemon: /sys/class/net cannot be read (Too many open files): no figures until it "
         "can\n"},
        {"/sys/class/net goes away", directory_gone,
         "sluicemon: /sys/class/net went away: no figures until it is back\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureNet net;
        net.add_interface("fx0");
        net.set("fx0", "statistics/rx_dropped", 1000);
        EnvChanges env = net.env("");
        env["DISPLAY"] = std::nullopt;
        // The tree's parent as /sys/class, so that its net directory can be renamed away.
        const std::vector<std::string> argv = {"unshare",
                                               "-m",
                                               "sh",
                                               "-c",
                                               "mount --bind \"$0\" /sys/class && exec \"$@\"",
                                               net.file(""),
                                               sluicemon_path(),
                                               "--no-window"};
        Process p(argv, env);
        ASSERT_TRUE(wait_for([&] { return count_reports(p.out_so_far()) >= 2; })) << p.out_so_far();
        const std::string counter = net.file("net/fx0/statistics/rx_dropped");
        const std::string away = net.file("net.away/fx0/statistics/rx_dropped");
        rlimit limit{};
        switch (c.fault) {
        case unreadable_file: // a directory in its place: opened, but read fails
            ASSERT_EQ(unlink(counter.c_str()), 0);
            ASSERT_EQ(mkdir(counter.c_str(), 0755), 0);
            break;
        case few_descriptors:
        case no_descriptors: {
            ASSERT_EQ(prlimit(p.pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
            // What stays open between samples (a reading opens more for a moment): with room
            // for one more, the class directory opens and an interface's files do not; with
            // standard input, output and error only, nothing opens.
            int open = open_descriptors(p.pid());
            for (int i = 0; i < 5; ++i)
                open = std::min(open, open_descriptors(p.pid()));
            ASSERT_GT(open, 2);
            const rlimit low{static_cast<rlim_t>(c.fault == few_descriptors ? open + 1 : 3),
                             limit.rlim_max};
            ASSERT_EQ(prlimit(p.pid(), RLIMIT_NOFILE, &low, nullptr), 0);
            write_counter(counter, 1200);
            break;
        }
        case directory_gone:
            ASSERT_EQ(std::rename(net.file("net").c_str(), net.file("net.away").c_str()), 0);
            write_counter(away, 1200);
            break;
        }
        ASSERT_TRUE(wait_for([&] { return p.err_so_far().find(c.said) != std::string::npos; }))
            << p.err_so_far();
        switch (c.fault) {
        case unreadable_file:
            ASSERT_EQ(rmdir(counter.c_str()), 0);
            write_counter(counter, 1500);
            break;
        case few_descriptors:
        case no_descriptors:
            write_counter(counter, 1500);
            ASSERT_EQ(prlimit(p.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
            break;
        case directory_gone:
            write_counter(away, 1500);
            ASSERT_EQ(std::rename(net.file("net.away").c_str(), net.file("net").c_str()), 0);
            break;
        }
        const int reports = count_reports(p.out_so_far());
        ASSERT_TRUE(wait_for([&] { return count_reports(p.out_so_far()) >= reports + 2; }))
            << p.out_so_far();
        p.signal(SIGTERM);
        const ProcessResult r = p.wait(15s);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(stop_total(r.out), "500") << r.out;
        EXPECT_EQ(count_of(r.err, c.said), 1) << r.err;
    }
}

} // namespace
