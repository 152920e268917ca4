// The shared schedule arithmetic: catching up after a stall, and poll timeouts; and the
// stop-signal handler called directly.
#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/stop_signal.h"
#include "common/schedule.h"

TEST(Schedule, MissedRowsAreNotMadeUp) {
    struct Case {
        double next, elapsed, interval, expected;
    };
    const Case cases[] = {
        {5, 5.0, 5, 10},  // on time
        {5, 5.3, 5, 10},  // a little late: the grid holds
        {5, 9.99, 5, 10}, // nearly a whole interval late: still on the grid
        {5, 10.0, 5, 15}, // a whole interval behind: restart from now
        {5, 15.0, 5, 20}, // 12 s stall at second 3: one row now, the next 5 s later
        {0.5, 3.7, 0.5, 4.2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(advance_next_sample(c.next, c.elapsed, c.interval), c.expected)
            << c.next << " " << c.elapsed;
}

TEST(Schedule, PollTimeoutIsTruncatedPlusOne) {
    EXPECT_EQ(poll_timeout_ms(0.0004), 1);
    EXPECT_EQ(poll_timeout_ms(0.5), 501);
    EXPECT_EQ(poll_timeout_ms(1.9999), 2000);
    EXPECT_EQ(poll_timeout_ms(2147483.0), 2147483001);
    EXPECT_EQ(poll_timeout_ms(2147483.5), INT_MAX);
    EXPECT_EQ(poll_timeout_ms(1e300), INT_MAX);
}

TEST(StopSignal, SetsTheFlagWritesOneByteAndKeepsErrno) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    char buf[4096] = {};
    struct Case {
        const char* name;
        bool with_pipe;
        bool full; // nothing ever reads the pipe, so enough signals fill it
    };
    const Case cases[] = {
        {"no pipe", false, false}, {"pipe", true, false}, {"full pipe", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (read(fds[0], buf, sizeof buf) > 0) {
        }
        if (c.full)
            while (write(fds[1], buf, sizeof buf) > 0) {
            }
        wake_pipe[0] = c.with_pipe ? fds[0] : -1;
        wake_pipe[1] = c.with_pipe ? fds[1] : -1;
        stop_requested = 0;
        errno = ERANGE;
        on_stop_signal(SIGTERM);
        EXPECT_EQ(errno, ERANGE) << "the interrupted code's errno";
        EXPECT_EQ(stop_requested, 1);
        if (c.with_pipe && !c.full) {
            ASSERT_EQ(read(fds[0], buf, sizeof buf), 1);
            EXPECT_EQ(buf[0], 1);
        }
    }
    wake_pipe[0] = wake_pipe[1] = -1;
    stop_requested = 0;
    close(fds[0]);
    close(fds[1]);
}

// The window's clock: a run's samples fall one second apart from its priming reading, however
// often events wake the loop in between.
TEST(SampleSchedule, SamplesFollowTheClockNotTheEvents) {
    struct Case {
        const char* what;
        std::vector<double> wakes; // times the loop wakes (events or timeouts)
        std::vector<double> samples;
    };
    const Case cases[] = {
        {"quiet: woken by the timeouts", {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}},
        {"pointer motion every 50 ms",
         {0.05, 0.1, 0.5, 0.95, 1.0, 1.05, 1.5, 1.99, 2.01, 2.5, 3.02},
         {1.0, 2.01, 3.02}},
        {"late wake keeps the grid", {1.4, 2.0, 3.1}, {1.4, 2.0, 3.1}},
        {"a stall of 3 s is not made up", {4.2, 4.5, 5.2, 6.2}, {4.2, 5.2, 6.2}},
    };
    for (const Case& c : cases) {
        SampleSchedule s;
        s.follow_run(0.0);
        std::vector<double> taken;
        for (double now : c.wakes) {
            s.follow_run(0.0); // the same run: nothing changes
            if (s.due(now)) {
                taken.push_back(now);
                s.served(now);
            }
        }
        EXPECT_EQ(taken, c.samples) << c.what;
    }
}

TEST(SampleSchedule, ANewRunRestartsAndTheWaitEndsWhenDue) {
    SampleSchedule s;
    s.follow_run(10.0);
    EXPECT_EQ(s.wait_ms(10.25), 751);
    EXPECT_FALSE(s.due(10.99));
    s.served(11.0);
    s.follow_run(11.5); // Refresh: a new priming reading
    EXPECT_FALSE(s.due(12.0));
    EXPECT_TRUE(s.due(12.5));
    EXPECT_EQ(s.wait_ms(12.6), 0);
}
