// The log-and-screenshot thread against a display that the main thread closes.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include "app/log_and_screenshot.h"
#include "common/options.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::Xvfb;

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The thread's end, as the program's own entry takes it.
[[noreturn]] void end_child(ThreadEnd end) {
    _exit(end == ThreadEnd::screenshot_failed ? 1 : 0);
}

} // namespace

// The window is closed (the main thread closes the display and ends the process) around the
// time of the screenshot. The main thread lingers after closing, as long as it may take to
// end, so a thread that went on to the freed connection would be caught.
TEST(LogAndScreenshotAndClosedDisplay, ClosingTheDisplayNeverRacesTheScreenshot) {
    struct Case {
        const char* name;
        int close_after_ms; // from the thread's start; the screenshot is due at 2000
        bool logging;
        bool shot_taken; // else the run ends the main thread's way: no picture, no message
    };
    const Case cases[] = {
        {"closed before, logging", 0, true, false},
        {"closed before, screenshot only", 0, false, false},
        // The capture holds the display; the close waits for it and the thread ends the run.
        {"closed while capturing", 2150, true, true},
    };
    Xvfb server;
    ASSERT_TRUE(server.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string shot = dir.file("shot.png");
        const std::string log = dir.file("run.csv");
        const std::string err = dir.file("stderr");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(90);
            XInitThreads();
            Display* display = XOpenDisplay(server.display().c_str());
            if (!display) _exit(91);
            Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 80, 0, 0,
                                           0xFFFFFF);
            XMapWindow(display, w);
            XSync(display, False);
            CommonOptions options;
            options.screenshot_path = shot;
            if (c.logging) options.logging_path = log;
            options.interval_seconds = 0.5;
            if (!start_log_and_screenshot(display, w, options, "sluicemon",
                                          {"tcp_sockets", "udp_sockets"}, &end_child))
                _exit(92);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.close_after_ms));
            XCloseDisplay(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(3000 - c.close_after_ms));
            exit(0);
        }
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(read_file(err), c.shot_taken ? "screenshot written to " + shot + "\n" : "");
        EXPECT_EQ(exists(shot), c.shot_taken);
        const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                           usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
        EXPECT_LT(cpu, 0.5) << "the thread sleeps once it has nothing left to do";
        if (!c.logging) continue;
        const std::string text = read_file(log);
        auto count = [&](const std::string& word) {
            int n = 0;
            for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count(",shutdown,"), 1) << text;
        EXPECT_GE(count(",sample,"), c.shot_taken ? 4 : 6) << "rows go on until the process ends\n"
                                                           << text;
    }
}
