// libFuzzer target: arbitrary bytes as /proc/net/softnet_stat text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "stats/softnet_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoftnetSums sums = parse_softnet_text(reinterpret_cast<const char*>(data), size);
    // Each counted line began a line of the input: at most one per newline, plus the last.
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\n') ++lines;
    if (sums.lines < 0 || static_cast<size_t>(sums.lines) > lines) std::abort();
    return 0;
}
