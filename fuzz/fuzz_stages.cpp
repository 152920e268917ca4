// libFuzzer target: arbitrary bytes as softnet_stat per CPU, as snmp/netstat tables, as snmp6
// and as the conntrack statistics.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "stats/conntrack_stat.h"
#include "stats/net_counters.h"
#include "stats/softnet_cpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (const char c : text)
        if (c == '\n') ++lines;

    const auto cpus = parse_softnet_cpus(text);
    if (cpus.size() > lines) std::abort();
    for (const SoftnetCpu& c : cpus)
        if (c.columns < 3 || c.columns > 15 || c.cpu < 0) std::abort();
    // A well-formed CPU line after a complete text is one CPU more, with its figures.
    if (size == 0 || data[size - 1] == '\n') {
        const auto more = parse_softnet_cpus(std::string(text) + "1 2 3\n");
        if (more.size() != cpus.size() + 1 || more.back().dropped != 2 ||
            more.back().time_squeezed != 3)
            std::abort();
    }

    NetCounters counters;
    parse_table_pairs(text, counters);
    if (counters.values.size() > size) std::abort();
    parse_name_values(text, counters);

    ConntrackReading ct;
    parse_conntrack_stat(text, ct);
    return 0;
}
