// libFuzzer target: arbitrary bytes as `tc -s qdisc show` output, and as a backlog size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stats/tc_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);

    InterfaceStats table[5] = {};
    const char* names[] = {"lo", "eth0", "vA", "eth0",
                           "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"};
    for (int i = 0; i < 5; ++i)
        std::strcpy(table[i].name, names[i]);
    parse_tc_text(text, size, table, 5);
    // Records of the same name are matched alike.
    if (table[1].qdisc_backlog != table[3].qdisc_backlog ||
        table[1].qdisc_drops != table[3].qdisc_drops)
        std::abort();
    parse_tc_text(text, size, table, 0);

    char piece[kTcPieceMax + 1];
    size_t take = size < kTcPieceMax ? size : kTcPieceMax;
    std::memcpy(piece, text, take);
    piece[take] = '\0';
    uint64_t bytes = 0;
    parse_tc_size(piece, bytes);
    return 0;
}
