// A batch of events in, the events the dispatch handles out: runs of pointer motion shrink to
// their latest position, and no key, click or other event is ever lost or reordered.
#include <gtest/gtest.h>

#include "app/event_batch.h"

#include <X11/X.h>

namespace {

constexpr int M = MotionNotify, K = KeyPress, KR = KeyRelease, P = ButtonPress, R = ButtonRelease,
              E = Expose, L = LeaveNotify, C = ConfigureNotify;

} // namespace

TEST(EventBatch, MotionRunsShrinkToTheirLatestAndEverythingElseStaysInOrder) {
    struct Case {
        const char* name;
        std::vector<int> types;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one motion", {M}, {0}},
        {"a burst of motion: the last only", {M, M, M, M, M}, {4}},
        {"keys between motions cut the run", {M, M, K, KR, M, M}, {1, 2, 3, 5}},
        {"a drag keeps the motion before the press and before the release",
         {M, M, P, M, M, M, R, M},
         {1, 2, 5, 6, 7}},
        {"an expose or a resize does not cut a run", {M, E, M, C, M}, {1, 3, 4}},
        {"leaving keeps the motion before it", {M, M, L, M}, {1, 2, 3}},
        {"no motion: every event", {K, KR, K, KR, P, R, E, C}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(events_to_handle(c.types), c.kept);
    }
}

TEST(EventBatch, AThousandMotionsAroundTypedKeysLoseNoKey) {
    std::vector<int> types;
    std::size_t keys = 0;
    for (int i = 0; i < 3000; ++i) {
        types.push_back(i % 300 == 7 ? K : M);
        keys += types.back() == K;
    }
    const std::vector<std::size_t> kept = events_to_handle(types);
    std::size_t kept_keys = 0, kept_motion = 0;
    for (std::size_t i : kept) {
        kept_keys += types[i] == K;
        kept_motion += types[i] == M;
    }
    EXPECT_EQ(kept_keys, keys);
    EXPECT_EQ(kept_motion, keys + 1); // one before each key, and the last of all
    EXPECT_EQ(kept.back(), types.size() - 1);
}
