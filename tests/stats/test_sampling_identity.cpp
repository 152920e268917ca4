// Tests of a sample's maths over interfaces known by index and qdiscs taken one by one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stats/sampling.h"

namespace {

// Builds pairs of interface readings by hand and runs them through compute_sample, checking how
// devices are matched between two readings and how their drops are summed. Records come from rec,
// and sample fixes the other inputs: the same softnet reading on both sides and one second between
// readings, so a rate equals its increase. The cases cover matching by index with the name as
// fallback, a thousand interfaces at once, and qdisc increases handed in per device. The tests
// share no changing state, so their order does not matter.
InterfaceStats rec(const char* name, int32_t ifindex, uint64_t rx_dropped,
                   uint64_t qdisc_drops = 0) {
    InterfaceStats s{};
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.ifindex = ifindex;
    s.rx_dropped = rx_dropped;
    s.qdisc_drops = qdisc_drops;
    return s;
}

const SoftnetReading kSoftnet{0, 0, true};

SampleFigures sample(const std::vector<InterfaceStats>& prev,
                     const std::vector<InterfaceStats>& fresh,
                     const std::vector<DeviceQdiscs>* qdiscs = nullptr) {
    // The null before qdiscs leaves out the list of which interfaces have known qdisc figures. A
    // null qdiscs makes the sample fall back on the difference of the summed qdisc_drops.
    return compute_sample(prev.data(), static_cast<int>(prev.size()), fresh.data(),
                          static_cast<int>(fresh.size()), kSoftnet, kSoftnet, 1.0, nullptr, qdiscs);
}

TEST(SampleIdentity, InterfacesAreKnownByIndex) {
    struct Case {
        const char* what;
        std::vector<InterfaceStats> prev, fresh;
        uint64_t drop_increase;
        double drop_rate;
    } const cases[] = {
        {"renamed: the same device, its drops counted",
         {rec("c0", 7, 100)},
         {rec("c0x", 7, 150)},
         50,
         50.0},
        {"deleted and made again under the name: new, nothing counted",
         {rec("c0", 7, 100)},
         {rec("c0", 11, 130)},
         0,
         0.0},
        {"two devices swap names",
         {rec("a", 3, 10), rec("b", 4, 20)},
         {rec("b", 3, 15), rec("a", 4, 21)},
         6,
         6.0},
        {"no index: by name", {rec("fx0", 0, 1)}, {rec("fx0", 0, 4)}, 3, 3.0},
    };
    // In the swap case index 3 gives 15 - 10 = 5 and index 4 gives 21 - 20 = 1, so 6. Matching by
    // name would give 11 for a and a fall for b.
    for (const Case& c : cases) {
        const SampleFigures f = sample(c.prev, c.fresh);
        EXPECT_EQ(f.drop_increase, c.drop_increase) << c.what;
        EXPECT_EQ(f.drop_rate, c.drop_rate) << c.what;
    }
}

TEST(SampleIdentity, EveryInterfaceCountsHoweverMany) {
    std::vector<InterfaceStats> prev, fresh;
    uint64_t want = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "v" + std::to_string(i);
        // Indexes start at 1 because 0 means that no index is known, which would switch the match
        // to names.
        prev.push_back(rec(name.c_str(), i + 1, 0));
        fresh.push_back(rec(name.c_str(), i + 1, static_cast<uint64_t>(i)));
        want += static_cast<uint64_t>(i);
    }
    const SampleFigures f = sample(prev, fresh);
    EXPECT_EQ(f.drop_increase, want);
    EXPECT_EQ(f.drop_rate, static_cast<double>(want));
    // The row count is asserted first because the loop below indexes rows with it.
    ASSERT_EQ(f.rows.size(), 1000u);
    for (size_t r = 0; r < f.rows.size(); ++r)
        ASSERT_EQ(f.rows[r].name, "v" + std::to_string(999 - r)) << "ranked by total";
    EXPECT_EQ(f.rows[0].ifindex, 1000);
}

TEST(SampleIdentity, QdiscIncreasesTakenPerQdisc) {
    // eth0's summed qdisc drops fell from 5000 to 2300 (its root replaced), while its ingress
    // went on by 300: the per-qdisc increase counts those 300.
    const std::vector<InterfaceStats> prev = {rec("eth0", 2, 10, 5000), rec("eth1", 3, 0, 40)};
    const std::vector<InterfaceStats> fresh = {rec("eth0", 2, 12, 2300), rec("eth1", 3, 0, 45)};
    // The last figure of an entry is its increase and the one before it the total that fresh also
    // carries: for eth1, 45 - 40 = 5.
    const std::vector<DeviceQdiscs> per_qdisc = {{2, 0, 2300, 300}, {3, 0, 45, 5}};
    struct Case {
        const char* what;
        const std::vector<DeviceQdiscs>* qdiscs;
        uint64_t drop_increase;
    } const cases[] = {
        {"per qdisc", &per_qdisc, 2 + 300 + 5},
        {"summed per device (tc): the fall hides eth0's qdisc drops", nullptr, 2 + 0 + 5},
    };
    for (const Case& c : cases) {
        const SampleFigures f = sample(prev, fresh, c.qdiscs);
        EXPECT_EQ(f.drop_increase, c.drop_increase) << c.what;
        // Only eth0's rx_dropped moved, from 10 to 12, and qdisc drops stay out of the device
        // rate.
        EXPECT_EQ(f.device_rate, 2.0) << c.what;
        // Readings a second apart: the rate counts the very drops the increase does.
        EXPECT_EQ(f.drop_rate, static_cast<double>(c.drop_increase)) << c.what;
    }
    // A device the per-qdisc figures do not list adds no qdisc drop.
    const std::vector<DeviceQdiscs> only_eth1 = {{3, 0, 45, 5}};
    EXPECT_EQ(sample(prev, fresh, &only_eth1).drop_increase, 2u + 5u);
}

} // namespace
