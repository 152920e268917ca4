// The report writer on outputs that stall, fail or go away: the caller is never held, only whole
// reports are written or dropped, and each end is told apart.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "stats/report_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// A report of `lines` lines of 100 bytes, each line carrying the report's number, so that the
// output can be cut back into reports and each checked whole.
std::string numbered_report(int number, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%08d %04d %085d\n", number, i, 0);
        text += line;
    }
    return text;
}

// Every line of `out` belongs to a whole report, in order; returns how many reports.
int whole_reports(const std::string& out, int lines) {
    int reports = 0;
    for (std::size_t at = 0; at < out.size(); ++reports) {
        const int number = std::stoi(out.substr(at, 8));
        const std::string want = numbered_report(number, lines);
        EXPECT_EQ(out.compare(at, want.size(), want), 0) << "report " << number << " torn";
        if (out.compare(at, want.size(), want) != 0) return -1;
        at += want.size();
    }
    return reports;
}

std::string read_all(int fd) {
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

TEST(ReportWriter, AReaderThatStopsReadingHoldsNothingAndGetsOnlyWholeReports) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
    // Reports larger than the pipe and the queue: one is taken into the writer, the next
    // waits, every other is dropped whole. Nothing here waits for the reader.
    constexpr int kLines = 60;
    constexpr int kReports = 400;
    int taken = 0;
    {
        ReportWriter writer(fds[1], 2 * numbered_report(0, kLines).size());
        for (int i = 0; i < kReports; ++i)
            taken += writer.submit(numbered_report(i, kLines)) ? 1 : 0;
        const ReportOutputState state = writer.state();
        EXPECT_EQ(state.dropped, static_cast<unsigned long>(kReports - taken));
        EXPECT_GE(state.dropped, static_cast<unsigned long>(kReports - 4));
        EXPECT_FALSE(state.reader_gone);
        EXPECT_EQ(state.error, 0);
        EXPECT_FALSE(writer.drain(0)) << "the pipe is full and nobody reads";
        // The reader comes back: what was taken arrives, whole and in order.
        const int reader_flags = fcntl(fds[0], F_GETFL);
        ASSERT_EQ(fcntl(fds[0], F_SETFL, reader_flags | O_NONBLOCK), 0);
        std::string out;
        while (!writer.drain(10))
            out += read_all(fds[0]);
        out += read_all(fds[0]);
        EXPECT_EQ(whole_reports(out, kLines), taken);
        EXPECT_EQ(writer.state().written, static_cast<unsigned long>(taken));
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(ReportWriter, EachEndOfTheOutputIsToldApart) {
    signal(SIGPIPE, SIG_IGN); // as the program does: a reader that left is an EPIPE
    struct Case {
        const char* what;
        bool reader_gone;
        int error;
    } const cases[] = {
        {"the reader leaves", true, 0},
        {"/dev/full", false, ENOSPC},
        {"a closed descriptor", false, EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = -1;
        int fds[2] = {-1, -1};
        if (c.reader_gone) {
            ASSERT_EQ(pipe(fds), 0);
            close(fds[0]);
            fd = fds[1];
        } else if (c.error == ENOSPC) {
            fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        } else {
            fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
            close(fd); // the number stays free: the writes fail with EBADF
        }
        ReportWriter writer(fd, 1 << 20);
        EXPECT_TRUE(writer.submit(numbered_report(1, 3)));
        EXPECT_TRUE(writer.drain(10000));
        EXPECT_FALSE(writer.submit(numbered_report(2, 3))) << "nothing gets through any more";
        const ReportOutputState state = writer.state();
        EXPECT_EQ(state.reader_gone, c.reader_gone);
        EXPECT_EQ(state.error, c.error);
        EXPECT_EQ(state.written, 0u);
        EXPECT_EQ(state.dropped, 2u);
        if (c.reader_gone || c.error == ENOSPC) close(fd);
    }
}

// A regular file on a file system that fills up: the report that did not fit is cut away, so the
// file ends with the last whole report.
TEST(ReportWriter, AFullDiskKeepsOnlyWholeReports) {
    testsupport::TempDir dir;
    const std::string mount_point = dir.file("small");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0) _exit(10);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(11);
        if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=16k") != 0) _exit(12);
        const std::string path = mount_point + "/report.txt";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) _exit(13);
        ReportWriter writer(fd, 1 << 20);
        for (int i = 0; i < 40; ++i)
            writer.submit(numbered_report(i, 7)); // 700 bytes each: 16 KiB hold 23 of them
        if (!writer.drain(10000)) _exit(14);
        const ReportOutputState state = writer.state();
        if (state.error != ENOSPC) _exit(15);
        const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string out = read_all(in);
        if (out.size() % 700 != 0 || out.empty()) _exit(16);
        if (whole_reports(out, 7) != static_cast<int>(state.written)) _exit(17);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
