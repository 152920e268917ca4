// Tests of finding an interface's previous record: by index where there is one, else by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stats/interface_index.h"

namespace {

// The braces zero the whole record before the two fields are set, so the rest can't differ by
// chance. snprintf cuts a name that is too long to the size of the field and still ends it with a
// terminator.
InterfaceStats rec(const char* name, int32_t ifindex) {
    InterfaceStats s{};
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.ifindex = ifindex;
    return s;
}

TEST(InterfaceIndex, SameInterfaceByIndexElseByName) {
    // The expected results are positions in this list, so its order matters. An ifindex of 0
    // stands for a record without an index. Looking for c1 with index 7 must give 1, where c0 held
    // index 7, and not 6, where the name c1 stands with index 8.
    const std::vector<InterfaceStats> prev = {rec("eth0", 2), rec("c0", 7),  rec("fx0", 0),
                                              rec("fx0", 0),  rec("dup", 9), rec("dup", 9),
                                              rec("c1", 8)};
    const InterfaceIndex index(prev.data(), prev.size());
    struct Case {
        const char* what;
        InterfaceStats wanted;
        int want;
    } const cases[] = {
        {"same name and index", rec("eth0", 2), 0},
        {"renamed: the index decides", rec("c0x", 7), 1},
        {"made again under the name: a new index", rec("c0", 11), -1},
        {"another device took the name of one renamed away", rec("c1", 7), 1},
        {"no index: by name, the first of two", rec("fx0", 0), 2},
        {"no index does not match a record with one", rec("eth0", 0), -1},
        {"an index does not match a record without one", rec("fx0", 5), -1},
        {"equal records: the first", rec("dup", 9), 4},
        {"unknown", rec("nope", 0), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.find(c.wanted), c.want) << c.what;
}

TEST(InterfaceIndex, ThousandsOfInterfaces) {
    std::vector<InterfaceStats> prev;
    // Odd positions get an index and even ones get 0: v3 has index 4 and is found by it, v4 has 0
    // and is found by its name. Each key is unique, so every lookup has exactly one right answer.
    for (int i = 0; i < 5000; ++i)
        prev.push_back(rec(("v" + std::to_string(i)).c_str(), i % 2 ? i + 1 : 0));
    const InterfaceIndex index(prev.data(), prev.size());
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(index.find(prev[static_cast<size_t>(i)]), i);
    // An empty previous reading may come as a null pointer with a count of zero; a lookup then
    // finds nothing.
    const InterfaceIndex empty(nullptr, 0);
    EXPECT_EQ(empty.find(prev[0]), -1);
}

} // namespace
