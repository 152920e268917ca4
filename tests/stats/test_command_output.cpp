// Tests of the helper-program runner (the child tc runs in) and of the search that finds tc.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "stats/command_output.h"
#include "stats/program_search.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// The value of the line "KEY:\t..." of a /proc status text.
std::string status_field(const std::string& status, const std::string& key) {
    // The leading newline ties the key to the start of a line, so the very first line of the text
    // can't be matched.
    size_t at = status.find("\n" + key + ":\t");
    if (at == std::string::npos) return "";
    // Skips the newline, the colon and the tab around the key: for "SigIgn" that is 6 + 3 = 9
    // characters.
    at += key.size() + 3;
    // On a last line without a newline, find gives npos, and the oversized count makes substr stop
    // at the end of the text.
    return status.substr(at, status.find('\n', at) - at);
}

TEST(ReadProgramOutput, TheChildHasItsOwnGroupQuietStderrAndDefaultSigpipe) {
    // The program ignores SIGPIPE; its helpers must not.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, so cat would inherit this setting unless the
    // runner put SIGPIPE back to its default in the child.
    sigaction(SIGPIPE, &ignore, &old);
    std::string out;
    const char* const status[] = {"cat", "/proc/self/status", nullptr};
    ASSERT_TRUE(read_program_output("/bin/cat", status, 5000, 1 << 20, out));
    const unsigned long long ignored = std::stoull(status_field(out, "SigIgn"), nullptr, 16);
    // Signal n is bit n - 1 of the mask. Only the bit of SIGPIPE is tested, because other signals
    // ignored by whatever started the tests may be inherited too.
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << out;
    EXPECT_EQ(status_field(out, "SigBlk"), "0000000000000000");

    // A group of its own, led by the child itself, which is this process's own child.
    const char* const stat[] = {"cat", "/proc/self/stat", nullptr};
    ASSERT_TRUE(read_program_output("/bin/cat", stat, 5000, 1 << 20, out));
    const long pid = std::stol(out);
    // The command name stands in parentheses and may itself hold spaces or a ")", so the fields
    // are counted from the last ")"; the 2 skips it and the space after it.
    std::istringstream fields(out.substr(out.rfind(')') + 2));
    std::string state;
    long parent = 0, group = 0;
    fields >> state >> parent >> group;
    EXPECT_EQ(parent, static_cast<long>(getpid()));
    EXPECT_EQ(group, pid) << out;

    const char* const fd2[] = {"readlink", "/proc/self/fd/2", nullptr};
    ASSERT_TRUE(read_program_output("/bin/readlink", fd2, 5000, 1 << 20, out));
    EXPECT_EQ(out, "/dev/null\n");
    sigaction(SIGPIPE, &old, nullptr);
}

TEST(ReadProgramOutput, CutOffAtTheDeadlineAndTheCapAndAlwaysReaped) {
    struct Case {
        const char* what;
        const char* path;
        std::vector<const char*> argv;
        bool complete;
        std::string out;
    } const cases[] = {
        {"ends", "/bin/echo", {"echo", "qdisc"}, true, "qdisc\n"},
        {"hangs", "/bin/sleep", {"sleep", "30"}, false, ""},
        {"floods", "/usr/bin/yes", {"yes", "dropped 1"}, false, ""},
        {"prints then hangs", "/bin/sh", {"sh", "-c", "echo x; exec sleep 30"}, false, ""},
        {"cannot be started", "/nonexistent/tc", {"tc"}, false, ""},
        {"not executable", "/etc/passwd", {"passwd"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> argv = c.argv;
        // execv-style argument lists end in a null pointer; it is added here so that the table
        // rows need not carry it.
        argv.push_back(nullptr);
        // Old content shows that the runner clears the string even when the program can't be
        // started.
        std::string out = "stale";
        const auto start = std::chrono::steady_clock::now();
        // "yes" never ends by itself, so it must run into the cap of 65536 bytes or the deadline;
        // both count as incomplete.
        EXPECT_EQ(read_program_output(c.path, argv.data(), 500, 1 << 16, out), c.complete);
        // Far below the 30 seconds of the sleeping cases, so a runner that waited for them to end
        // would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Partial output is dropped: the case that echoes x and then hangs must still leave an
        // empty string.
        EXPECT_EQ(out, c.out);
        // Killed and reaped before the call returned: this process has no child left.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        // With WNOHANG a child still running would give 0 and a zombie its pid; only -1 with
        // ECHILD means that no child is left.
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST(FindProgram, PathFirstThenTheNamedDirectories) {
    TempDir dir;
    auto tool = [&](const std::string& rel, mode_t mode) {
        dir.write(rel, "#!/bin/sh\n");
        // An explicit chmod, so that the umask of the test run has no say in the mode.
        ASSERT_EQ(chmod(dir.file(rel).c_str(), mode), 0);
    };
    tool("path1/tc", 0644); // not executable
    ASSERT_EQ(mkdir(dir.file("path2").c_str(), 0755), 0);
    // Its execute bits are set, so a search that looked at permissions alone would take this
    // directory for the program.
    ASSERT_EQ(mkdir(dir.file("path2/tc").c_str(), 0755), 0); // a directory
    tool("path3/tc", 0755);
    tool("sbin/tc", 0755);
    tool("other/tc", 0755);
    const std::string d = dir.path();
    struct Case {
        std::string path_list;
        std::string found;
    } const cases[] = {
        {d + "/path1:" + d + "/path2:" + d + "/path3", d + "/path3/tc"},
        {d + "/path1:" + d + "/path2", d + "/sbin/tc"},
        {"", d + "/sbin/tc"},
        {"::path3:./path3", d + "/sbin/tc"}, // empty and relative entries are never searched
        {d + "/path3/:" + d + "/other", d + "/path3/tc"},
    };
    // In the second case path1/tc has no execute bit and path2/tc is a directory, so the search
    // goes on to the named directories, where "none" doesn't exist and sbin/tc is found. The last
    // case also shows that a trailing slash isn't doubled in the result.
    for (const Case& c : cases)
        EXPECT_EQ(
            find_program("tc", c.path_list.c_str(), {(d + "/none").c_str(), (d + "/sbin").c_str()}),
            c.found)
            << c.path_list;
    EXPECT_EQ(find_program("tc", (d + "/path1").c_str(), {(d + "/path2").c_str()}), "");
}

// Tests run as root: a tc that another user could have planted or changed is passed over and
// named with the reason; root's own in root's own directories is taken.
TEST(FindProgram, AsRootOnlyFilesNoOtherUserCouldHavePlanted) {
    ASSERT_EQ(geteuid(), 0u) << "the test needs root";
    TempDir dir;
    const std::string d = dir.path();
    ASSERT_EQ(chmod(d.c_str(), 0755), 0);
    struct Case {
        const char* what;
        mode_t dir_mode;
        uid_t dir_owner;
        mode_t file_mode;
        uid_t file_owner;
        gid_t file_group;
        const char* reason; // "" when taken
    } const cases[] = {
        {"root's own", 0755, 0, 0755, 0, 0, ""},
        {"root's group may write", 0775, 0, 0775, 0, 0, ""},
        {"in a sticky directory anyone may write", 01777, 0, 0755, 0, 0, ""},
        {"a world-writable directory", 0777, 0, 0755, 0, 0, "is writable by others"},
        {"another user's directory", 0755, 4242, 0755, 0, 0, "is not owned by root"},
        {"another user's file", 0755, 0, 0755, 4242, 0, "it is not owned by root"},
        {"a file another group may write", 0755, 0, 0775, 0, 4242, "it is writable by others"},
        {"another user's file in a sticky directory", 01777, 0, 0755, 4242, 0,
         "it is not owned by root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bin = d + "/bin";
        dir.write("bin/tc", "#!/bin/sh\n");
        ASSERT_EQ(chown((bin + "/tc").c_str(), c.file_owner, c.file_group), 0);
        ASSERT_EQ(chmod((bin + "/tc").c_str(), c.file_mode), 0);
        ASSERT_EQ(chown(bin.c_str(), c.dir_owner, 0), 0);
        ASSERT_EQ(chmod(bin.c_str(), c.dir_mode), 0);
        std::vector<std::string> skipped;
        // One directory and no fallback, so the answer and the skipped list can only come from
        // this one file.
        const std::string found = find_program("tc", bin.c_str(), {}, &skipped);
        if (c.reason[0] == '\0') {
            EXPECT_EQ(found, bin + "/tc");
            EXPECT_TRUE(skipped.empty());
        } else {
            EXPECT_EQ(found, "");
            ASSERT_EQ(skipped.size(), 1u);
            // rfind with position 0 matches at the start only, which makes this a "begins with"
            // test.
            EXPECT_EQ(skipped[0].rfind(bin + "/tc (", 0), 0u) << skipped[0];
            EXPECT_NE(skipped[0].find(c.reason), std::string::npos) << skipped[0];
        }
        // The next case has to start from a directory of root's own, whatever this one did to it.
        ASSERT_EQ(chown(bin.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(bin.c_str(), 0755), 0);
    }
    // A link from a trusted directory into an untrusted one is judged where it leads.
    dir.write("lnk/.keep", "");
    dir.write("open/tc", "#!/bin/sh\n");
    ASSERT_EQ(chmod((d + "/open/tc").c_str(), 0755), 0);
    // The file itself would pass, being root's with mode 0755; its directory is the only reason
    // left to refuse it.
    ASSERT_EQ(chmod((d + "/open").c_str(), 0777), 0);
    ASSERT_EQ(symlink((d + "/open/tc").c_str(), (d + "/lnk/tc").c_str()), 0);
    std::vector<std::string> skipped;
    EXPECT_EQ(find_program("tc", (d + "/lnk").c_str(), {}, &skipped), "");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find(d + "/open is writable by others"), std::string::npos) << skipped[0];
}

} // namespace
