// CSV event log: header rules on existing files, row format, exactly one shutdown row,
// parent directories; and the socket counts that fill sluicemon's rows.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/log_lines.h"

#include "common/event_log.h"
#include "common/socket_count.h"
#include "tests/support/temp_dir.h"

using testsupport::read_file;
using testsupport::TempDir;

using testsupport::is_number;
using testsupport::lines_of;
using testsupport::starts_with_stamp;

namespace {

// These columns follow the three fixed ones, timestamp, app and event. open_log gets this list and
// must produce kHeader from it, so the two constants have to change together, along with every
// expected row below.
const std::vector<std::string> kColumns = {"tcp_sockets", "udp_sockets"};
const std::string kHeader = "timestamp,app,event,tcp_sockets,udp_sockets";

// A row of sluicemon's log with the given event and extra fields.
::testing::AssertionResult is_row(const std::string& line, const std::string& event,
                                  const std::string& extra) {
    // The stamp is checked first because substr(20) throws on a line shorter than twenty
    // characters.
    if (!starts_with_stamp(line)) return ::testing::AssertionFailure() << "stamp: " << line;
    // A stamp such as 2025-03-01T09:05:07Z is 20 characters long, so the rest starts at the comma
    // before the application name. `extra` carries its own leading commas: ",42,9" for two values,
    // ",," for two empty ones.
    if (line.substr(20) != ",sluicemon," + event + extra)
        return ::testing::AssertionFailure() << "fields: " << line;
    return ::testing::AssertionSuccess();
}

int count_of(const std::string& text, const std::string& word) {
    int n = 0;
    // The search resumes one character after each match, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(EventLog, NewAndEmptyFilesGetTheHeader) {
    TempDir dir;
    dir.write("empty.csv", "");
    // The three names cover a file that does not exist, one that exists with no bytes, and one
    // whose parent directories open_log has to create itself.
    for (const std::string name : {"new.csv", "empty.csv", "deep/er/new.csv"}) {
        EventLog log;
        std::string error;
        ASSERT_TRUE(open_log(log, dir.file(name), "sluicemon", kColumns, error)) << error;
        write_row(log, {"42", "9"}, "sample");
        write_row(log, {"7"}, "sample");           // missing values are empty
        write_row(log, {"1", "2", "3"}, "sample"); // extra values are dropped
        close_with_shutdown(log);
        // The second close must add nothing. Header, three samples and a single shutdown row make
        // the five lines asserted below.
        close_with_shutdown(log);
        const std::vector<std::string> lines = lines_of(read_file(dir.file(name)));
        ASSERT_EQ(lines.size(), 5u) << name;
        EXPECT_EQ(lines[0], kHeader);
        EXPECT_TRUE(is_row(lines[1], "sample", ",42,9"));
        EXPECT_TRUE(is_row(lines[2], "sample", ",7,"));
        EXPECT_TRUE(is_row(lines[3], "sample", ",1,2"));
        EXPECT_TRUE(is_row(lines[4], "shutdown", ",,"));
        // Checked on the raw text, because the next program to open the log appends right after
        // this byte.
        EXPECT_EQ(read_file(dir.file(name)).back(), '\n');
    }
}

TEST(EventLog, MatchingHeaderIsAppendedTo) {
    struct Case {
        const char* name;
        std::string content;
        std::string kept; // what the file must still begin with
    };
    const std::string row = "2025-03-01T09:05:07Z,sluicemon,sample,42,9";
    // `kept` differs from `content` only where the last line lacks its line feed. A header ending
    // in a bare carriage return is still accepted as matching, and the added line feed completes
    // the CRLF pair.
    const Case cases[] = {
        {"lf", kHeader + "\n" + row + "\n", kHeader + "\n" + row + "\n"},
        {"crlf", kHeader + "\r\n" + row + "\r\n", kHeader + "\r\n" + row + "\r\n"},
        {"header only", kHeader + "\n", kHeader + "\n"},
        // A last line without its line feed gets one, so that the next row stands alone.
        {"header, no newline", kHeader, kHeader + "\n"},
        {"row, no newline", kHeader + "\n" + row, kHeader + "\n" + row + "\n"},
        {"cr only at the end", kHeader + "\r", kHeader + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("log.csv", c.content);
        EventLog log;
        std::string error;
        ASSERT_TRUE(open_log(log, dir.file("log.csv"), "sluicemon", kColumns, error)) << error;
        write_row(log, {"5", "6"}, "sample");
        close_with_shutdown(log);
        const std::string text = read_file(dir.file("log.csv"));
        // Comparing the prefix shows that the old bytes stayed and that a missing line feed was
        // supplied. Cutting off `kept` afterwards leaves exactly what this run added: one sample
        // and one shutdown row.
        ASSERT_EQ(text.compare(0, c.kept.size(), c.kept), 0) << text;
        const std::vector<std::string> added = lines_of(text.substr(c.kept.size()));
        ASSERT_EQ(added.size(), 2u) << text;
        EXPECT_TRUE(is_row(added[0], "sample", ",5,6"));
        EXPECT_TRUE(is_row(added[1], "shutdown", ",,"));
        // Rows begin with the digits of a stamp, so a second "timestamp," could only come from a
        // header written again.
        EXPECT_EQ(count_of(text, "timestamp,"), 1);
    }
}

TEST(EventLog, OtherHeaderIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        std::string content;
        std::string first_line; // as the message quotes it; "" when it is not quoted
    };
    const std::string long_line(5000, 'h');
    // This makes 256 characters: one name and 255 commas, which is 256 fields with all but the
    // first empty.
    const std::string wide_header = "a" + std::string(255, ',');
    // The strings with a NUL byte are built with an explicit length, since a plain literal would
    // end at the first NUL. With kHeader in front of the NUL they also show that a comparison
    // stopping at that byte, and so finding the right header, is not enough.
    const Case cases[] = {
        {"other columns", "timestamp,app,event,files\n1,2,3,4\n", "timestamp,app,event,files"},
        {"other order", "timestamp,app,event,udp_sockets,tcp_sockets\n",
         "timestamp,app,event,udp_sockets,tcp_sockets"},
        {"header plus a column", kHeader + ",x\n", kHeader + ",x"},
        {"crlf of another header", "a,b\r\n", "a,b"},
        {"names with blanks, dots and dashes", "Time Stamp,rx-drops,v1.2\n",
         "Time Stamp,rx-drops,v1.2"},
        // Anything that does not look like a CSV header is not shown: run as root, the program
        // would otherwise reveal the first line of any file.
        {"a password file", "root:$y$j9T$Qx0:19000:0:99999:7:::\ndaemon:*:19000\n", ""},
        {"empty first line", "\n" + kHeader + "\n", ""},
        {"no comma", "garbage", ""},
        {"4095 bytes", std::string(4095, 'a') + "\nrest\n", ""},
        {"5000 bytes", long_line + "\n", ""},
        {"too long to be a header", wide_header + "\n", ""},
        {"an empty name", "a,,b\n", ""},
        {"quoted names", "\"a\",\"b\"\n", ""},
        {"a terminal escape", "a,\x1b[2Jb\n", ""},
        {"nul byte", std::string("\xff\xfet\0i\0m\0e\r\n", 11), ""},
        {"nul byte before cr", kHeader + std::string("\0x\r\n", 4), ""},
        {"nul byte at the end", kHeader + std::string("\0\n", 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("log.csv", c.content);
        EventLog log;
        std::string error;
        const std::string path = dir.file("log.csv");
        EXPECT_FALSE(open_log(log, path, "sluicemon", kColumns, error));
        // An empty `first_line` selects the message that withholds the line; otherwise the message
        // quotes it without its line ending, so "a,b\r\n" appears as 'a,b'.
        if (c.first_line.empty())
            EXPECT_EQ(error, "logging file " + path +
                                 " exists and is not a sluicemon log (its first line is not a "
                                 "CSV header); refusing to append/truncate");
        else
            EXPECT_EQ(error, "logging file " + path + " exists with different header '" +
                                 c.first_line + "', expected '" + kHeader +
                                 "'; refusing to append/truncate");
        // A refused log is left closed with no descriptor, so the close below has nowhere to write
        // its shutdown row. The byte-for-byte comparison then proves that neither the refusal nor
        // the close touched the file.
        EXPECT_TRUE(log.closed);
        EXPECT_EQ(log.file, -1);
        close_with_shutdown(log);
        EXPECT_EQ(read_file(path), c.content);
    }
}

TEST(EventLog, UnopenablePathsAreReported) {
    TempDir dir;
    // A regular file standing where a path needs a directory makes the system report "Not a
    // directory", both directly below it and one level deeper, where a missing parent would have
    // to be created first.
    dir.write("plain", "x");
    mkdir(dir.file("adir").c_str(), 0755);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("adir"), "Is a directory"},
        {dir.file("plain/log.csv"), "Not a directory"},
        {dir.file("plain/sub/log.csv"), "Not a directory"},
    };
    for (const Case& c : cases) {
        EventLog log;
        std::string error;
        EXPECT_FALSE(open_log(log, c.path, "sluicemon", kColumns, error));
        EXPECT_EQ(error, "cannot open logging file " + c.path + ": " + c.reason);
        EXPECT_TRUE(log.closed);
    }
    // The attempts to create directories beneath this file must not have replaced or emptied it.
    EXPECT_EQ(read_file(dir.file("plain")), "x");
}

TEST(EventLog, DestructorWritesTheRowOnlyWhenStillOpen) {
    TempDir dir;
    {
        // The inner block ends the log's life before the file is read, so the destructor has
        // already run when the rows are counted.
        EventLog log;
        std::string error;
        ASSERT_TRUE(open_log(log, dir.file("a.csv"), "sluicemon", kColumns, error));
        write_row(log, {"1", "1"}, "sample");
    } // last resort: the destructor closes it
    {
        EventLog log;
        std::string error;
        ASSERT_TRUE(open_log(log, dir.file("b.csv"), "sluicemon", kColumns, error));
        close_with_shutdown(log);
    } // already closed: nothing more
    for (const char* name : {"a.csv", "b.csv"}) {
        const std::string text = read_file(dir.file(name));
        EXPECT_EQ(count_of(text, ",shutdown,"), 1) << name << "\n" << text;
        EXPECT_TRUE(is_row(lines_of(text).back(), "shutdown", ",,")) << name;
    }
    // A log that never opened writes nothing anywhere.
    EventLog never;
    // Neither call has an open file to write to; the test is that both simply return on a
    // default-constructed log.
    write_row(never, {"1", "2"}, "sample");
    close_with_shutdown(never);
}

TEST(EventLog, StampIsUtcWhateverTheLocalZone) {
    // Local time five and a half hours ahead of UTC, from a POSIX zone text (no tz database).
    const char* old_tz = getenv("TZ");
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string saved = old_tz ? old_tz : "";
    // POSIX zone texts count hours west of Greenwich as positive, so -5:30 lies east: 12:00 UTC is
    // 17:30 local time. A stamp made from local time would therefore be hours away from both
    // accepted values.
    setenv("TZ", "XYZ-5:30", 1);
    tzset();
    auto utc_stamp = [](time_t t) {
        tm utc{};
        gmtime_r(&t, &utc);
        char text[32];
        strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return std::string(text);
    };
    TempDir dir;
    EventLog log;
    std::string error;
    ASSERT_TRUE(open_log(log, dir.file("utc.csv"), "sluicemon", kColumns, error)) << error;
    // The clock may pass to the next second while the row is written, so the time is taken on both
    // sides and a stamp equal to either one passes.
    const time_t before = time(nullptr);
    write_row(log, {"1", "2"}, "sample");
    const time_t after = time(nullptr);
    close_with_shutdown(log);
    // The zone belongs to the whole process, so later tests would see it too. An unset TZ is
    // removed again rather than set to an empty string, which is a different setting.
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    const std::vector<std::string> lines = lines_of(read_file(dir.file("utc.csv")));
    ASSERT_EQ(lines.size(), 3u);
    const std::string stamp = lines[1].substr(0, 20);
    EXPECT_TRUE(stamp == utc_stamp(before) || stamp == utc_stamp(after))
        << stamp << " vs " << utc_stamp(before);
}

TEST(EventLog, RowsOfOtherApplications) {
    TempDir dir;
    EventLog log;
    std::string error;
    // With no extra columns the header ends at "event", the given value is dropped, and rows end
    // at the event name without a trailing comma.
    ASSERT_TRUE(open_log(log, dir.file("x.csv"), "other", {}, error));
    write_row(log, {"ignored"}, "sample");
    close_with_shutdown(log);
    const std::vector<std::string> lines = lines_of(read_file(dir.file("x.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "timestamp,app,event");
    EXPECT_EQ(lines[1].substr(20), ",other,sample");
    EXPECT_EQ(lines[2].substr(20), ",other,shutdown");
}

// What can be read from `fd` right now, without blocking.
std::string drain(int fd) {
    std::string text;
    char buf[4096];
    // The loop ends at end of file (0) or when a non-blocking descriptor has nothing more (-1).
    // Callers must pass a non-blocking one: the write end of the pipe below is still open, so a
    // blocking read would wait there forever.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

TEST(EventLog, FifosPipesAndDevicesAreNeverReadAndGetAFreshLog) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.file("lonely fifo").c_str(), 0644), 0);
    // A FIFO and a pipe, each with a reader and a first "line" that is not the header: it must
    // be neither read nor mistaken for another header.
    const int fifo_reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo_reader, 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC), 0);
    // Opening this /proc path opens the pipe's write end anew, which gives a path to something
    // that has no name in the file system.
    const std::string pipe_path = "/proc/self/fd/" + std::to_string(pipe_fds[1]);
    // The 13 bytes are the whole line with its line feed. They are drained again at once, so what
    // is read back after the log closes is only what the log wrote.
    ASSERT_EQ(write(pipe_fds[1], "other,header\n", 13), 13);
    ASSERT_EQ(drain(pipe_fds[0]), "other,header\n");
    struct Case {
        std::string path;
        int reader; // -1: nothing to read back
    } const cases[] = {
        {dir.file("fifo"), fifo_reader}, {pipe_path, pipe_fds[0]}, {"/dev/null", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EventLog log;
        std::string error;
        ASSERT_TRUE(open_log(log, c.path, "sluicemon", kColumns, error)) << error;
        EXPECT_FALSE(log.regular);
        write_row(log, {"1", "2"}, "sample");
        close_with_shutdown(log);
        // /dev/null keeps nothing, so for it the case ends with the successful open and the
        // `regular` flag.
        if (c.reader < 0) continue;
        const std::vector<std::string> lines = lines_of(drain(c.reader));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], kHeader);
        EXPECT_TRUE(is_row(lines[1], "sample", ",1,2"));
        EXPECT_TRUE(is_row(lines[2], "shutdown", ",,"));
    }
    close(fifo_reader);
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    // Nothing reads the FIFO: refused at once instead of waiting for a reader.
    EventLog log;
    std::string error;
    EXPECT_FALSE(open_log(log, dir.file("lonely fifo"), "sluicemon", kColumns, error));
    EXPECT_EQ(error, "cannot open logging file " + dir.file("lonely fifo") +
                         ": No such device or address");
    EXPECT_TRUE(log.closed);
}

// A log on a tmpfs of `size` (in a child with a private mount namespace) beside a filler file
// of one 4096-byte page. `body` writes to the open log and may remove the filler to make room;
// it returns 0 when all went as it should. Returns the child's status (100-102: set-up, 1: the
// log did not open) and the log's text as it was left.
int on_small_disk(const TempDir& dir, const char* size,
                  const std::function<int(EventLog&, const std::string& filler)>& body,
                  std::string& text) {
    // The tmpfs exists only in the child's mount namespace and goes away with it, so the child
    // copies the log to `copy`, which lies outside the mount point, where the parent can read it.
    const std::string small = dir.file("small");
    const std::string copy = dir.file("copy.csv");
    if (mkdir(small.c_str(), 0755) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        // The mount work happens in a forked child so that the test process keeps its own
        // namespace. It needs the right to mount; without it the status is 100 rather than a test
        // result.
        if (unshare(CLONE_NEWNS) != 0) _exit(100);
        // A new namespace may still share mount events with its parent. Making every mount private
        // has to come before the tmpfs is mounted, or that mount could spread to the host.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(101);
        if (mount("tmpfs", small.c_str(), "tmpfs", 0, size) != 0) _exit(102);
        const std::string filler = small + "/filler";
        // The temporary stream is closed at the end of this statement, so the filler has its page
        // before the log is opened. Of "size=8k" one page of 4096 bytes is left for the log, of
        // "size=4k" none.
        std::ofstream(filler) << std::string(4096, 'f');
        int result = 1;
        {
            EventLog log;
            std::string error;
            if (open_log(log, small + "/log.csv", "sluicemon", kColumns, error))
                result = body(log, filler);
            close_with_shutdown(log);
        }
        std::ofstream(copy) << read_file(small + "/log.csv");
        // _exit ends the child here, so it neither returns into the parent's test run nor runs
        // exit handlers inherited from it.
        _exit(result);
    }
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal all give -1, which no `body`
    // returns here and which fails the callers' check for 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    text = read_file(copy);
    return WEXITSTATUS(status);
}

TEST(EventLog, AFullDiskLeavesOnlyWholeRows) {
    // Two pages: one taken by the filler, one for the log. The rows that cross the end of the
    // log's page come up short; each is cut away, and once there is room the rows go on.
    TempDir dir;
    std::string text;
    const int status = on_small_disk(
        dir, "size=8k",
        [](EventLog& log, const std::string& filler) {
            int short_rows = 0;
            // The header takes 44 bytes and a row 41 plus the digits of `i`. Rows 0 to 9 bring the
            // file to 464 bytes, and 84 rows of 43 bytes to 4076. Row 94 then finds only 20 bytes
            // free, so 200 rows are well past the end of the page.
            for (int i = 0; i < 200; ++i) {
                struct stat before {};
                fstat(log.file, &before);
                write_row(log, {std::to_string(i), "0"}, "sample");
                struct stat after {};
                fstat(log.file, &after);
                // An unchanged size means the row left nothing behind, not even the part that
                // still fitted.
                if (after.st_size == before.st_size) ++short_rows;
            }
            if (short_rows == 0) return 2; // the disk never filled: nothing was shown
            // Removing the filler frees its page, so the same open log can grow again without
            // being reopened.
            unlink(filler.c_str());
            write_row(log, {"after", "0"}, "sample");
            return 0;
        },
        text);
    ASSERT_EQ(status, 0) << "2: the disk never filled";
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = lines_of(text);
    // Header, at least one numbered row, the "after" row and shutdown are the least that make the
    // checks below meaningful, and the indexing from the end needs them.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], kHeader);
    // Rows 0, 1, 2, ... up to the full page, then the one written after the space came back.
    for (size_t i = 1; i + 2 < lines.size(); ++i)
        EXPECT_TRUE(is_row(lines[i], "sample", "," + std::to_string(i - 1) + ",0")) << lines[i];
    EXPECT_TRUE(is_row(lines[lines.size() - 2], "sample", ",after,0"));
    EXPECT_TRUE(is_row(lines.back(), "shutdown", ",,"));
}

TEST(EventLog, AHeaderThatFindsTheDiskFullGoesBeforeTheFirstRowThatFits) {
    TempDir dir;
    std::string text;
    const int status = on_small_disk(
        dir, "size=4k",
        [](EventLog& log, const std::string& filler) {
            write_row(log, {"lost", "0"}, "sample");
            struct stat st {};
            // Opening has succeeded although the header had no room. The file must still be empty
            // here: a partial header would be taken for a foreign one at the next start.
            if (fstat(log.file, &st) != 0 || st.st_size != 0) return 2;
            unlink(filler.c_str());
            write_row(log, {"kept", "0"}, "sample");
            return 0;
        },
        text);
    ASSERT_EQ(status, 0) << "2: something was written to the full disk";
    const std::vector<std::string> lines = lines_of(text);
    // The header comes out together with the first row that fits. The "lost" row is not kept for
    // later, so only header, "kept" and shutdown remain.
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_TRUE(is_row(lines[1], "sample", ",kept,0"));
    EXPECT_TRUE(is_row(lines[2], "shutdown", ",,"));
}

TEST(EventLog, InstancesStartedTogetherWriteOneHeader) {
    constexpr int kInstances = 5;
    // Whether two instances meet at the empty file depends on timing, so the race is run many
    // times, each round on a new file.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string path = dir.file("shared.csv");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kInstances; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                // Each child must drop its inherited write end, since the read below reports end
                // of file only when no process holds one.
                close(gate[1]);
                char byte;
                if (read(gate[0], &byte, 1) != 0) _exit(3); // all go when the gate closes
                EventLog log;
                std::string error;
                if (!open_log(log, path, "sluicemon", kColumns, error)) _exit(1);
                write_row(log, {std::to_string(i), "0"}, "sample");
                close_with_shutdown(log);
                _exit(0);
            }
            ASSERT_GT(child, 0);
            children.push_back(child);
        }
        close(gate[0]);
        // This closes the last write end and releases all children at once. It has to happen
        // before waiting for them, as they would otherwise never leave the read.
        close(gate[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string text = read_file(path);
        EXPECT_EQ(count_of(text, "timestamp,"), 1) << text;
        // Five instances with one sample and one shutdown row each, plus the header, make 11
        // lines. Fewer or more would mean rows overwritten, joined or broken.
        EXPECT_EQ(lines_of(text).size(), 1u + 2 * kInstances) << text;
        EXPECT_EQ(lines_of(text)[0], kHeader);
    }
}

TEST(CreateParentDirs, CreatesEachLevel) {
    TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    struct Case {
        std::string path;
        std::vector<std::string> made;
    };
    // Only the part before the last slash is created: "trailing/" yields a directory, "run.csv"
    // nothing. A doubled slash adds no level, and the relative paths resolve against the directory
    // entered above.
    const Case cases[] = {
        {"logs/2025/run.csv", {"logs", "logs/2025"}},
        {"./out/run.csv", {"out"}},
        {dir.file("abs/x/run.csv"), {dir.file("abs"), dir.file("abs/x")}},
        {"a//b/run.csv", {"a", "a/b"}},
        {"run.csv", {}},
        {"trailing/", {"trailing"}},
    };
    for (const Case& c : cases) {
        create_parent_dirs(c.path);
        for (const std::string& d : c.made) {
            struct stat st {};
            EXPECT_TRUE(stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << c.path << ": " << d;
        }
    }
    struct stat st {};
    EXPECT_NE(stat("run.csv", &st), 0) << "the file itself is never made";
    // The working directory belongs to the process, so the test leaves `dir` before it goes out of
    // scope.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(SocketCount, CountsLinesAfterTheHeaders) {
    const std::string head = "  sl  local_address rem_address   st ...\n";
    auto lines = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "   " + std::to_string(i) + ": 0100007F:0277 00000000:0000 0A\n";
        return s;
    };
    // Each count adds the IPv4 and IPv6 tables: `full` has 3 + 2 TCP and 4 + 1 UDP lines. Missing
    // tables add 0, an empty one without even a header must not give -1, and a last line without a
    // line feed still counts, so `no_newline` has 2.
    TempDir full, v4_only, header_only, no_newline;
    full.write("proc/net/tcp", head + lines(3));
    full.write("proc/net/tcp6", head + lines(2));
    full.write("proc/net/udp", head + lines(4));
    full.write("proc/net/udp6", head + lines(1));
    v4_only.write("proc/net/tcp", head + lines(7));
    v4_only.write("proc/net/udp", head);
    header_only.write("proc/net/tcp", head);
    header_only.write("proc/net/udp6", "");
    no_newline.write("proc/net/tcp", head + lines(1) + "   9: last");
    TempDir nothing;
    struct Case {
        std::string root;
        std::vector<std::string> counts;
    };
    const Case cases[] = {
        {full.path(), {"5", "5"}},       {full.path() + "/", {"5", "5"}},
        {v4_only.path(), {"7", "0"}},    {header_only.path(), {"0", "0"}},
        {no_newline.path(), {"2", "0"}}, {nothing.path(), {"0", "0"}}, // no proc at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_sockets(c.root), c.counts) << c.root;
    // The host's own tables: the numbers parse.
    std::vector<std::string> host = count_sockets();
    // The counts come as TCP, then UDP, the order of kColumns. The host's real numbers are
    // unknown, so only their form is checked.
    ASSERT_EQ(host.size(), 2u);
    for (const std::string& n : host)
        EXPECT_TRUE(is_number(n)) << n;
}
