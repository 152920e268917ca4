// libFuzzer target: arbitrary bytes as `tc -s qdisc show` output, and as a backlog size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stats/tc_parse.h"

namespace {

constexpr int kRecords = 5;

void fill_names(InterfaceStats* table) {
    const char* names[kRecords] = {
        "lo", "eth0", "vA", "eth0",
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"};
    for (int i = 0; i < kRecords; ++i)
        std::snprintf(table[i].name, sizeof(table[i].name), "%s", names[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);

    InterfaceStats table[kRecords] = {};
    fill_names(table);
    parse_tc_text(text, size, table, kRecords);
    // Records of the same name are matched alike.
    if (table[1].qdisc_backlog != table[3].qdisc_backlog ||
        table[1].qdisc_drops != table[3].qdisc_drops)
        std::abort();
    parse_tc_text(text, size, table, 0);

    // Whatever came before, a root qdisc block that begins a line adds its figures to its
    // device's records and to no other.
    if (size == 0 || data[size - 1] == '\n') {
        static const char kBlock[] = "qdisc pfifo 0: dev eth0 root refcnt 2\n"
                                     " Sent 1 bytes 1 pkt (dropped 7, overlimits 0 requeues 0)\n"
                                     " backlog 5b 1p requeues 0\n";
        std::vector<char> more(text, text + size);
        more.insert(more.end(), kBlock, kBlock + std::strlen(kBlock));
        InterfaceStats before[kRecords] = {};
        InterfaceStats after[kRecords] = {};
        fill_names(before);
        fill_names(after);
        parse_tc_text(text, size, before, kRecords);
        parse_tc_text(more.data(), more.size(), after, kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const bool eth0 = i == 1 || i == 3;
            if (after[i].qdisc_drops != before[i].qdisc_drops + (eth0 ? 7 : 0) ||
                after[i].qdisc_backlog != before[i].qdisc_backlog + (eth0 ? 5 : 0))
                std::abort();
        }
    }

    char piece[kTcPieceMax + 1];
    size_t take = size < kTcPieceMax ? size : kTcPieceMax;
    std::memcpy(piece, text, take);
    piece[take] = '\0';
    uint64_t bytes = 0;
    parse_tc_size(piece, bytes);
    return 0;
}
