// End-to-end runs of the binary with --logging and --screenshot on private X servers: the
// rows and their schedule, the screenshot and its failures, and the one "shutdown" row of
// every way a run ends.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/log_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/x_client.h"
#include "tests/support/test_png_decode.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/throwaway_user.h"
#include "tests/support/window_title.h"
#include "tests/support/xvfb.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The expected first line of a log, byte for byte. It also goes into the prepared old logs and
// into the expected refusal message, so a change to the columns has to be made here and in the
// binary together.
const std::string kHeader = "timestamp,app,event,tcp_sockets,udp_sockets";

// The child's environment, expressed as changes: DISPLAY points at the test's private server. The
// entries without a value keep settings from the shell that runs the tests out of the binary,
// since exact window and file sizes are compared below.
EnvChanges env_for(const Xvfb& server) {
    return {{"DISPLAY", server.display()},
            {"FENNEL_THEME", std::nullopt},
            {"FENNEL_ROUNDED", std::nullopt},
            {"FENNEL_RENDER_MODE", std::nullopt},
            {"FENNEL_NO_CACHE", std::nullopt}};
}

// Puts the program path first, as the argument vector needs it. The vector is taken by value, so
// the caller's list stays as it was.
std::vector<std::string> with_binary(std::vector<std::string> args) {
    args.insert(args.begin(), sluicemon_path());
    return args;
}

// Tally of one log. Each line is counted in exactly one of headers, samples, shutdowns and
// malformed, so malformed == 0 means that nothing but known lines was found.
struct LogSummary {
    bool header_first = false;
    int headers = 0;
    int samples = 0;
    int shutdowns = 0;
    bool shutdown_last = false;
    int malformed = 0;
};

// A sample row: stamp, "sluicemon", "sample" and two counts.
bool is_sample(const std::string& l) {
    // A stamp such as 2025-03-01T09:05:07Z is 20 characters long, so the rest of the row starts at
    // index 20, with its comma. The stamp is checked first because compare throws when its
    // position lies past the end of the string.
    const std::string prefix = ",sluicemon,sample,";
    if (!starts_with_stamp(l) || l.compare(20, prefix.size(), prefix) != 0) return false;
    // For "...,sample,42,9" this leaves "42,9". The split is at the first comma, so a third column
    // would land in the second part and has to fail the number check there.
    const std::string counts = l.substr(20 + prefix.size());
    const size_t comma = counts.find(',');
    return comma != std::string::npos && is_number(counts.substr(0, comma)) &&
           is_number(counts.substr(comma + 1));
}

// Reads a sluicemon log: header lines, rows, and lines that are neither.
LogSummary summarize(const std::string& path) {
    // Reads the whole file afresh on each call, so tests can poll a log that the binary is still
    // writing. A row caught half written counts as malformed in that one reading only, which is
    // why the polls look at samples alone.
    LogSummary s;
    std::vector<std::string> lines = lines_of(read_file(path));
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (!l.empty() && l.back() == '\r') l.pop_back(); // rows of a CRLF file
        // Header lines are counted wherever they stand, so a header repeated in the middle of an
        // appended log shows as headers == 2 and not as a malformed line.
        if (l == kHeader) {
            ++s.headers;
            if (i == 0) s.header_first = true;
        } else if (is_sample(l)) {
            ++s.samples;
        } else if (starts_with_stamp(l) && l.substr(20) == ",sluicemon,shutdown,,") {
            ++s.shutdowns;
            // Set only when the shutdown row is the final line. A sample written after it would
            // leave shutdown_last false even though shutdowns is 1.
            if (i + 1 == lines.size()) s.shutdown_last = true;
        } else {
            ++s.malformed;
        }
    }
    return s;
}

// Polls every 20 ms until the condition holds or the time is up. The steady clock keeps a change
// of the system time from stretching or cutting the wait.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep, or a
    // timeout of zero, still gets a real answer.
    return done();
}

// access follows symbolic links, so a link whose target is gone counts as not existing.
bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// GoogleTest builds a new fixture object for each test, so every test has its own X server and
// directory, and file names may repeat between tests. A fatal failure in SetUp skips the test
// body, which therefore runs only with a working server.
class LogAndScreenshotRun : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.ok()); }
    ProcessResult run_binary(const std::vector<std::string>& args) {
        // The 30 s limit is for runs that end by themselves, which here means with a screenshot or
        // an error. A run with neither goes on until it is stopped, so those tests start a Process
        // and signal it.
        return run(with_binary(args), env_for(server_), 30s);
    }
    Xvfb server_;
    TempDir dir_;
};

// The same setup with an 800x600 screen, smaller both ways than the 960x680 window, so that part
// of the window lies off the screen.
class SmallScreenRun : public ::testing::Test {
  protected:
    SmallScreenRun() : server_small_({"-screen", "0", "800x600x24"}) {}
    void SetUp() override { ASSERT_TRUE(server_small_.ok()); }
    Xvfb server_small_;
    TempDir dir_;
};

} // namespace

TEST_F(LogAndScreenshotRun, ScreenshotIsWrittenAndAnnounced) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* file;
        bool announced;
    };
    // The third case shows that the later of two contrary options wins: --verbose after --quiet
    // brings the message back. The last one needs two directories that do not exist yet, which the
    // binary has to create.
    const Case cases[] = {
        {"plain", {}, "shot.png", true},
        {"quiet", {"--quiet"}, "quiet.png", false},
        {"quiet then verbose", {"--quiet", "--verbose"}, "verbose.png", true},
        {"into new directories", {}, "new/dirs/shot.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.file);
        std::vector<std::string> args = {"--screenshot", path};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto start = std::chrono::steady_clock::now();
        ProcessResult r = run_binary(args);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.announced ? "screenshot written to " + path + "\n" : "");
        // A lower bound only: the 2 s settle delay plus 0.3 s for the sleep during the capture. A
        // slow machine may take longer without failing the test.
        EXPECT_GE(took, 2.3) << "settle delay and one capture sleep";
        testpng::Decoded d = testpng::decode_with_python(path);
        ASSERT_TRUE(d.ok) << d.message;
        EXPECT_EQ(d.width, 960u);
        EXPECT_EQ(d.height, 680u);
        // The picture must not be all black. A decoder that returned no pixels would fail here as
        // well, because two empty vectors are equal.
        EXPECT_NE(d.rgb, std::vector<uint8_t>(d.rgb.size(), 0));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The exact size holds because it does not depend on the pixels. 680 rows of 960 * 3 bytes
        // and one filter byte make 1,959,080; 30 stored deflate blocks add 5 bytes each, the zlib
        // wrapper 6, and the PNG signature and chunks 57, which gives 1,959,293. Compressing the
        // data, or another window size, changes this number here and in the shared directory test.
        EXPECT_EQ(st.st_size, 1959293);
    }
}

TEST_F(LogAndScreenshotRun, ScreenshotFailuresEndWithStatusOne) {
    dir_.write("plain", "a regular file");
    mkdir(dir_.file("adir").c_str(), 0755);
    // A FIFO, with or without a reader, and devices are refused at once: the capture holds
    // the display lock, so a blocked open would keep the window from closing.
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir_.file("read fifo").c_str(), 0644), 0);
    // A non-blocking open for reading returns at once even without a writer. The descriptor stays
    // open through the loop, so a writer could open this FIFO successfully; the binary therefore
    // has to refuse it for being a FIFO and cannot rely on the open failing.
    const int reader = open(dir_.file("read fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // In order: a path below a regular file, a directory, two character devices, a FIFO without a
    // reader and one with a reader. All must give the same message and status 1.
    const std::string paths[] = {
        dir_.file("plain/shot.png"), dir_.file("adir"),     "/dev/full", "/dev/null",
        dir_.file("fifo"),           dir_.file("read fifo")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string log = dir_.file("fail.csv");
        // Logs with the right header are appended to, so without this the rows of the earlier
        // paths would add up and the counts of 1 below would fail from the second path on.
        unlink(log.c_str());
        ProcessResult r = run_binary({"--screenshot", path, "--logging", log});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "error: cannot write screenshot " + path + "\n");
        LogSummary s = summarize(log);
        EXPECT_EQ(s.shutdowns, 1);
        EXPECT_TRUE(s.shutdown_last);
        EXPECT_EQ(s.samples, 1) << "one row at the start, the capture comes before the next";
    }
    // A picture moved into place by renaming would replace the device node with a regular file,
    // which a privileged run is able to do. The file type is checked for that reason.
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full is left in place";
    close(reader);
    EXPECT_EQ(read_file(dir_.file("plain")), "a regular file");
}

// A small tmpfs in a private mount namespace fills up part way through the file.
TEST_F(LogAndScreenshotRun, FullFileSystemRemovesThePartialFile) {
    const std::string mount_point = dir_.file("small");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
    const std::string shot = mount_point + "/shot.png";
    // The tmpfs is visible only inside the private namespace and goes away with it, so the script
    // itself has to list the directory, into a file outside it. 64 KiB is far less than the
    // picture's 1.9 MB. Exit code 100 marks a failed mount, apart from the binary's own codes, and
    // rc keeps the binary's status from being overwritten by that of ls.
    const std::string script = "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 100\n"
                               "\"$2\" --screenshot \"$3\" --logging \"$4\"\n"
                               "rc=$?\n"
                               "ls -A \"$1\" > \"$5\"\n"
                               "exit $rc\n";
    // The word "sh" after the script becomes $0. The arguments after it are $1 the mount point, $2
    // the binary, $3 the picture, $4 the log and $5 the listing.
    ProcessResult r = run({"unshare", "-m", "sh", "-c", script, "sh", mount_point, sluicemon_path(),
                           shot, dir_.file("full.csv"), dir_.file("listing")},
                          env_for(server_), 30s);
    ASSERT_NE(r.status, 100) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot write screenshot " + shot + "\n");
    // Checked separately so that the empty text in the next check means an empty directory and not
    // a listing that was never made.
    EXPECT_TRUE(exists(dir_.file("listing")));
    EXPECT_EQ(read_file(dir_.file("listing")), "") << "the truncated PNG must not stay";
    EXPECT_EQ(summarize(dir_.file("full.csv")).shutdowns, 1);
}

// The same with a picture already there: it stays as it was.
TEST_F(LogAndScreenshotRun, FullFileSystemKeepsTheOldPicture) {
    const std::string mount_point = dir_.file("small");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
    const std::string shot = mount_point + "/shot.png";
    // The old picture is 15 bytes and fits the tmpfs, while the new one does not. It is copied out
    // as well as listed, because the name alone would not show that its content had been cut or
    // overwritten.
    const std::string script = "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 100\n"
                               "printf 'the old picture' > \"$3\"\n"
                               "\"$2\" --screenshot \"$3\"\n"
                               "rc=$?\n"
                               "ls -A \"$1\" > \"$4\"; cat \"$3\" > \"$5\"\n"
                               "exit $rc\n";
    ProcessResult r = run({"unshare", "-m", "sh", "-c", script, "sh", mount_point, sluicemon_path(),
                           shot, dir_.file("listing"), dir_.file("kept")},
                          env_for(server_), 30s);
    ASSERT_NE(r.status, 100) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot write screenshot " + shot + "\n");
    // ls -A also lists names that start with a dot, so a temporary file left beside the picture
    // would show up here.
    EXPECT_EQ(read_file(dir_.file("listing")), "shot.png\n") << "nothing else is left";
    EXPECT_EQ(read_file(dir_.file("kept")), "the old picture");
}

// A sticky directory that everyone may write, as /tmp is, with links that another user (made for
// the test) put there; the host's fs.protected_symlinks may be 0. The picture never goes through
// them to root's files.
TEST_F(LogAndScreenshotRun, ScreenshotInASharedDirectory) {
    ThrowawayUser other;
    ASSERT_NE(other.uid(), static_cast<uid_t>(-1)) << "useradd failed";
    const std::string shared = dir_.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    // mkdir applies the umask to its mode: with 022 the directory would end up as 01755, which
    // others cannot write to. chmod sets the full mode regardless.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(dir_.file("private").c_str(), 0700), 0);
    const std::string victim = dir_.file("private/victim");
    struct Case {
        const char* what;
        std::string link, target, path;
        int status;
        // The cases differ in where the link stands. As the last part of the path it is only a
        // name to be replaced, and the run succeeds. As a directory on the way it would have to be
        // followed, so the run is refused, naming the link, its owner and the directory.
        std::string err;
    } const cases[] = {
        // The link itself is replaced by the new picture.
        {"another user's link to root's file", shared + "/shot.png", victim, shared + "/shot.png",
         0, "screenshot written to " + shared + "/shot.png\n"},
        {"another user's link to root's directory", shared + "/dir", dir_.file("private"),
         shared + "/dir/victim", 1,
         "error: cannot write screenshot " + shared +
             "/dir/victim: refusing to follow the symbolic link " + shared +
             "/dir: it belongs to uid " + std::to_string(other.uid()) +
             " in the sticky directory " + shared + ", which others may write to\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that a file damaged in one case does not decide the
        // result of the next.
        dir_.write("private/victim", "root's own");
        ASSERT_EQ(symlink(c.target.c_str(), c.link.c_str()), 0);
        // lchown changes the owner of the link itself, where chown would change the file it points
        // to. A group of -1 leaves the group as it is.
        ASSERT_EQ(lchown(c.link.c_str(), other.uid(), static_cast<gid_t>(-1)), 0);
        ProcessResult r = run_binary({"--screenshot", c.path});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(victim), "root's own");
        struct stat st {};
        if (c.status == 0) {
            // lstat looks at the name itself. stat would follow a link that was still there and
            // report the victim as a regular file, so the check would prove nothing.
            ASSERT_EQ(lstat(c.path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced, not followed";
            EXPECT_EQ(st.st_size, 1959293);
        }
        // In the first case this name now holds the new picture, in the second still the link.
        unlink(c.link.c_str());
    }
}

TEST_F(SmallScreenRun, WindowLargerThanTheScreenIsCapturedWholeFromItsPicture) {
    const std::string path = dir_.file("big.png");
    const std::string log = dir_.file("big.csv");
    ProcessResult r = run(with_binary({"--geometry", "960x680", "--screenshot", path, "--logging",
                                       log, "--interval", "0.5"}),
                          env_for(server_small_), 30s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.term_signal, 0);
    // Reading the window directly would fail here, as X refuses XGetImage for the part of a window
    // outside the screen. Success shows that the capture came from elsewhere.
    EXPECT_EQ(r.err, "screenshot written to " + path + "\n");
    EXPECT_TRUE(exists(path));
    LogSummary s = summarize(log);
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_TRUE(s.shutdown_last);
    // With rows every 0.5 s and the capture due at 2 s, the rows are those at 0, 0.5, 1.0 and 1.5
    // s.
    EXPECT_EQ(s.samples, 4);
}

TEST_F(SmallScreenRun, WithoutAPictureAWindowLargerThanTheScreenFailsCleanly) {
    // A server allowed 300 MB cannot hold a picture of a 7680 x 4320 window: the screenshot
    // falls back to reading the window, which reaches far beyond the screen.
    Xvfb capped({"-screen", "0", "1280x1024x24"}, 300ul << 20);
    ASSERT_TRUE(capped.ok());
    const std::string path = dir_.file("huge.png");
    const std::string log = dir_.file("huge.csv");
    // 7680x4320 is larger than the 1280x1024 screen both ways, so the fallback read must fail.
    ProcessResult r = run(with_binary({"--geometry", "7680x4320", "--screenshot", path, "--logging",
                                       log, "--interval", "0.5"}),
                          env_for(capped), 30s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.term_signal, 0);
    // Xlib's default error handler also exits with status 1, so the status alone does not show
    // that the program handled the error. The exact text and the shutdown row below do: the
    // default handler would print its own report and leave no row.
    EXPECT_EQ(r.err, "error: XGetImage failed\n");
    EXPECT_FALSE(exists(path));
    LogSummary s = summarize(log);
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_TRUE(s.shutdown_last);
}

TEST_F(LogAndScreenshotRun, HalfSecondRowsThenScreenshotThenShutdown) {
    const std::string path = dir_.file("shot.png");
    const std::string log = dir_.file("run.csv");
    ProcessResult r =
        run_binary({"--logging", log, "--interval", "0.5", "--screenshot", path, "--quiet"});
    // The row due at 2.0 s falls together with the screenshot and is not written, because the
    // capture comes first and ends the run.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    LogSummary s = summarize(log);
    EXPECT_TRUE(s.header_first);
    EXPECT_EQ(s.headers, 1);
    EXPECT_EQ(s.samples, 4) << "rows at 0, 0.5, 1.0 and 1.5 s";
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_TRUE(s.shutdown_last);
    EXPECT_EQ(s.malformed, 0);
    EXPECT_TRUE(testpng::decode_with_python(path).ok);
}

TEST_F(LogAndScreenshotRun, StopSignalsEndTheLogWithShutdown) {
    // SIGHUP: the terminal was closed.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        // One log for each signal, named by its number, such as sig15.csv for SIGTERM. A shared
        // file would be appended to and its counts would add up.
        const std::string log = dir_.file(std::string("sig") + std::to_string(sig) + ".csv");
        // The default interval: one row at the start, the next not before 5 s.
        Process p(with_binary({"--logging", log}), env_for(server_));
        // The first row shows that the logging is running. A signal sent right after the start
        // could arrive before the program is ready for it.
        ASSERT_TRUE(wait_until([&] { return summarize(log).samples == 1; }, 10s));
        std::this_thread::sleep_for(300ms);
        p.signal(sig);
        ProcessResult r = p.wait(10s);
        EXPECT_EQ(r.status, 0);
        // Exit status 0 without a terminating signal means that the program took the signal and
        // ended by itself; the default action would have killed it and left no shutdown row.
        EXPECT_EQ(r.term_signal, 0);
        LogSummary s = summarize(log);
        EXPECT_EQ(s.samples, 1);
        EXPECT_EQ(s.shutdowns, 1);
        EXPECT_TRUE(s.shutdown_last);
    }
}

TEST_F(LogAndScreenshotRun, StopSignalBeforeTheScreenshotEndsTheRunWithoutOne) {
    const std::string shot = dir_.file("early.png");
    const std::string log = dir_.file("early.csv");
    Process p(with_binary({"--screenshot", shot, "--logging", log}), env_for(server_));
    ASSERT_TRUE(wait_until([&] { return summarize(log).samples == 1; }, 10s));
    p.signal(SIGINT); // well before the 2 s settle delay is over
    ProcessResult r = p.wait(10s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.term_signal, 0);
    // Neither the success message nor an error: a screenshot that was called off is not reported
    // as a failure.
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(exists(shot));
    LogSummary s = summarize(log);
    EXPECT_EQ(s.samples, 1);
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_TRUE(s.shutdown_last);
}

TEST_F(LogAndScreenshotRun, EndlessIntervalsStillStopOnASignal) {
    // "inf" and 1e300 are numbers greater than 0: one row at the start, then a wait that
    // only a signal ends.
    for (const char* interval : {"inf", "1e300"}) {
        SCOPED_TRACE(interval);
        const std::string log = dir_.file(std::string("endless-") + interval + ".csv");
        Process p(with_binary({"--logging", log, "--interval", interval}), env_for(server_));
        ASSERT_TRUE(wait_until([&] { return summarize(log).samples == 1; }, 10s));
        // Time for a wait that ended too early to write further rows, which the count of 1 below
        // would reveal.
        std::this_thread::sleep_for(300ms);
        p.signal(SIGTERM);
        ProcessResult r = p.wait(10s);
        EXPECT_EQ(r.status, 0) << r.err;
        LogSummary s = summarize(log);
        EXPECT_EQ(s.samples, 1);
        EXPECT_EQ(s.shutdowns, 1);
    }
}

TEST_F(LogAndScreenshotRun, WithoutLoggingOrScreenshotSignalsKeepTheirEffect) {
    Process p(with_binary({}), env_for(server_));
    XClient client(server_.display());
    // There is no log to poll in this run, so the window's appearance tells that the program is
    // up.
    ASSERT_NE(client.wait_for_window(testsupport::kWindowTitle), 0u);
    p.signal(SIGTERM);
    ProcessResult r = p.wait(10s);
    // Without a log there is no shutdown row to write, so SIGTERM must keep its default action and
    // the process has to be reported as killed by it.
    EXPECT_EQ(r.term_signal, SIGTERM);
}

TEST_F(LogAndScreenshotRun, ClosingTheWindowWritesOneShutdownRow) {
    const std::string log = dir_.file("close.csv");
    Process p(with_binary({"--logging", log, "--interval", "0.5"}), env_for(server_));
    XClient client(server_.display());
    Window w = client.wait_for_window(testsupport::kWindowTitle);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_until([&] { return summarize(log).samples >= 2; }, 10s));
    // Asks the window to close, as a window manager's close button does, so the run ends through
    // the main thread and not through a signal.
    client.send_delete_request(w);
    ProcessResult r = p.wait(10s);
    EXPECT_EQ(r.status, 0);
    LogSummary s = summarize(log);
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_TRUE(s.shutdown_last);
    EXPECT_EQ(s.malformed, 0);
}

TEST_F(LogAndScreenshotRun, StallWritesExactlyOneRowOnWaking) {
    const std::string log = dir_.file("stall.csv");
    Process p(with_binary({"--logging", log, "--interval", "1"}), env_for(server_));
    // Rows at 0 and 1 s: the process is stopped soon after the second, with most of an interval
    // still ahead.
    ASSERT_TRUE(wait_until([&] { return summarize(log).samples == 2; }, 10s));
    p.signal(SIGSTOP);
    // Counted after the stop, when the process no longer writes, so the number is the base for
    // both checks below.
    const int before = summarize(log).samples;
    std::this_thread::sleep_for(3500ms); // more than three intervals
    p.signal(SIGCONT);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(summarize(log).samples, before + 1) << "one row on waking, none made up";
    // The schedule starts anew at the waking row. This look comes about 1.4 s after waking: the
    // row due at 1 s is there and the one due at 2 s is not. The sleeps have to stay between those
    // two times.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(summarize(log).samples, before + 2) << "the next one an interval later";
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(10s).status, 0);
    EXPECT_EQ(summarize(log).shutdowns, 1);
}

TEST_F(LogAndScreenshotRun, ExistingLogsWithTheHeaderAreAppendedTo) {
    const std::string row = "2025-03-01T09:05:07Z,sluicemon,sample,42,9";
    struct Case {
        const char* name;
        std::string content;
    };
    // In the last case the old row has no line end, so the binary must add one before its own
    // first row. Otherwise the two would run together into one malformed line.
    const Case cases[] = {
        {"lf", kHeader + "\n" + row + "\n"},
        {"crlf", kHeader + "\r\n" + row + "\r\n"},
        {"no trailing newline", kHeader + "\n" + row},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("old.csv", c.content);
        const std::string log = dir_.file("old.csv");
        // The screenshot is there to end the run by itself after about 2 s. With the default
        // interval of 5 s that leaves exactly one new row.
        ProcessResult r = run_binary({"--logging", log, "--screenshot", dir_.file("x.png")});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = read_file(log);
        // The old content must still be the start of the file, byte for byte, CRLF line ends
        // included; summarize strips the CR and would not notice a change.
        ASSERT_EQ(text.compare(0, c.content.size(), c.content), 0) << text;
        LogSummary s = summarize(log);
        EXPECT_EQ(s.headers, 1);
        EXPECT_EQ(s.samples, 2) << text; // the old row (CR aside) and the new one
        EXPECT_EQ(s.shutdowns, 1);
        EXPECT_EQ(s.malformed, 0) << text;
    }
}

TEST_F(LogAndScreenshotRun, UnusableLogsAreRefusedWithStatusTwo) {
    // The header ends in CRLF, and the expected message shows it without the CR. The second file
    // is one line of 5000 characters, which the message describes without quoting it.
    dir_.write("other.csv", "timestamp,app,event,files\r\n1,2,3,4\n");
    dir_.write("long.csv", std::string(5000, 'z') + "\n");
    dir_.write("plain", "x");
    mkdir(dir_.file("adir").c_str(), 0755);
    // Opening a FIFO for writing without blocking fails with ENXIO when nobody reads it, which is
    // the "No such device or address" expected below. A blocking open would hang until the time
    // limit.
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0644), 0); // nothing reads it
    struct Case {
        std::string path;
        std::string message;
    };
    const std::string refuse = "'; refusing to append/truncate";
    const Case cases[] = {
        {dir_.file("other.csv"), "logging file " + dir_.file("other.csv") +
                                     " exists with different header 'timestamp,app,event,files', "
                                     "expected '" +
                                     kHeader + refuse},
        {dir_.file("long.csv"), "logging file " + dir_.file("long.csv") +
                                    " exists and is not a sluicemon log (its first line is not a "
                                    "CSV header); refusing to append/truncate"},
        {dir_.file("adir"), "cannot open logging file " + dir_.file("adir") + ": Is a directory"},
        {dir_.file("plain/log.csv"),
         "cannot open logging file " + dir_.file("plain/log.csv") + ": Not a directory"},
        {dir_.file("fifo"),
         "cannot open logging file " + dir_.file("fifo") + ": No such device or address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // (Reading the FIFO back would wait for a writer.)
        const bool fifo = c.path == dir_.file("fifo");
        const std::string before = fifo ? "" : read_file(c.path);
        ProcessResult r = run_binary({"--logging", c.path, "--screenshot", dir_.file("y.png")});
        // Status 2 sets a log that cannot be used apart from a screenshot that cannot be written,
        // which gives 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "error: " + c.message + "\n");
        if (!fifo) {
            EXPECT_EQ(read_file(c.path), before) << "left byte for byte";
        }
        // The log is checked before anything else is done, so a refused run leaves no picture
        // behind.
        EXPECT_FALSE(exists(dir_.file("y.png")));
    }
}

TEST_F(LogAndScreenshotRun, LogsOnAFifoOrStandardOutputAreWrittenWithoutReadingThem) {
    // Standard output is the test's pipe: the header check would wait on it for ever.
    {
        ProcessResult r = run_binary(
            {"--logging", "/dev/stdout", "--screenshot", dir_.file("a.png"), "--interval", "0.5"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], kHeader);
        int samples = 0, shutdowns = 0;
        // Counts only the rows it recognises and passes over other lines, unlike summarize, since
        // standard output may carry more than the log.
        for (const std::string& l : lines) {
            samples += is_sample(l);
            shutdowns += starts_with_stamp(l) && l.substr(20) == ",sluicemon,shutdown,,";
        }
        EXPECT_GE(samples, 3) << r.out;
        EXPECT_EQ(shutdowns, 1);
        EXPECT_TRUE(starts_with_stamp(lines.back())) << "the shutdown row comes last";
    }
    // A FIFO that the test reads.
    const std::string fifo = dir_.file("log fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The reader has to be open before the binary starts, or the log would be refused as in the
    // test above. Non-blocking, so that this open does not wait for a writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProcessResult r = run_binary({"--logging", fifo, "--screenshot", dir_.file("b.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text;
    char buf[4096];
    // The binary has ended by now and its three short lines wait in the pipe's buffer. With no
    // writer left, read returns 0 after the last byte and the loop ends.
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(reader);
    const std::vector<std::string> lines = lines_of(text);
    // Fatal on purpose: the checks that follow index the lines directly.
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_TRUE(is_sample(lines[1]));
    EXPECT_EQ(lines[2].substr(20), ",sluicemon,shutdown,,");
}

TEST_F(LogAndScreenshotRun, AReaderOfTheReportThatGoesAwayEndsTheRunWithItsShutdownRow) {
    // head reads one byte and exits; the next report then meets a pipe without a reader.
    const std::string log = dir_.file("piped.csv");
    const std::string status = dir_.file("status");
    // $0 is the binary, $1 the log and $2 the status file. The status goes through a file because
    // a pipeline reports that of its last command, here head.
    ProcessResult r = run({"sh", "-c", "{ \"$0\" --logging \"$1\"; echo $? > \"$2\"; } | head -c 1",
                           sluicemon_path(), log, status},
                          env_for(server_), 30s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out.size(), 1u);
    // A process killed by SIGPIPE, signal 13, would show as 128 + 13 = 141 in the shell. Status 0
    // and the shutdown row mean that the failed write was taken as an ordinary end of the run.
    EXPECT_EQ(read_file(status), "0\n") << "not ended by SIGPIPE (141)";
    LogSummary s = summarize(log);
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_TRUE(s.shutdown_last);
    EXPECT_EQ(s.malformed, 0);
}
