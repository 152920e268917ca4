// The sampler's schedule arithmetic: catching up after a stall, and poll timeouts.
#include <climits>

#include <gtest/gtest.h>

#include "common/sampler.h"

TEST(SamplerSchedule, MissedRowsAreNotMadeUp) {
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

TEST(SamplerSchedule, PollTimeoutIsTruncatedPlusOne) {
    EXPECT_EQ(poll_timeout_ms(0.0004), 1);
    EXPECT_EQ(poll_timeout_ms(0.5), 501);
    EXPECT_EQ(poll_timeout_ms(1.9999), 2000);
    EXPECT_EQ(poll_timeout_ms(2147483.0), 2147483001);
    EXPECT_EQ(poll_timeout_ms(2147483.5), INT_MAX);
    EXPECT_EQ(poll_timeout_ms(1e300), INT_MAX);
}
