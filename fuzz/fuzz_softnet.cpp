// libFuzzer target: arbitrary bytes as /proc/net/softnet_stat text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stats/softnet_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    SoftnetSums sums = parse_softnet_text(text, size);
    // Each counted line began a line of the input: at most one per newline, plus the last.
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\n') ++lines;
    if (sums.lines < 0 || static_cast<size_t>(sums.lines) > lines) std::abort();

    // Whatever came before, a well-formed CPU line that begins a line is one CPU more.
    if (size == 0 || data[size - 1] == '\n') {
        static const char kCpu[] = "1 2 3\n";
        std::vector<char> more(text, text + size);
        more.insert(more.end(), kCpu, kCpu + std::strlen(kCpu));
        SoftnetSums after = parse_softnet_text(more.data(), more.size());
        if (after.lines != sums.lines + 1 || after.dropped != sums.dropped + 2 ||
            after.time_squeezed != sums.time_squeezed + 3)
            std::abort();
    }
    return 0;
}
