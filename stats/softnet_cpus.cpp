// /proc/net/softnet_stat per CPU: every column the kernel gives, by position.
#include "stats/softnet_cpus.h"

#include "stats/proc_text.h"

std::vector<SoftnetCpu> parse_softnet_cpus(std::string_view text) {
    std::vector<SoftnetCpu> cpus;
    for (const std::string_view line : split_lines(text)) {
        uint64_t col[15] = {};
        int columns = 0;
        for (const std::string_view word : split_words(line)) {
            if (columns == 15 || !word_u64(word, 16, col[columns])) break;
            ++columns;
        }
        if (columns < 3) continue;
        SoftnetCpu c;
        c.columns = columns;
        c.processed = col[0];
        c.dropped = col[1];
        c.time_squeezed = col[2];
        c.cpu_collision = col[8];
        c.received_rps = col[9];
        c.flow_limit_count = col[10];
        c.backlog_len = col[11];
        c.input_qlen = col[13];
        c.process_qlen = col[14];
        // Lines are written for online CPUs only, so without the number column the index is
        // the best there is.
        const int index = static_cast<int>(cpus.size());
        c.cpu = columns >= 13 && col[12] <= 1u << 20 ? static_cast<int>(col[12]) : index;
        cpus.push_back(c);
    }
    return cpus;
}

bool read_softnet_cpus(std::vector<SoftnetCpu>& cpus, const std::string& root) {
    std::string text;
    cpus.clear();
    if (!read_root_text(root, "proc/net/softnet_stat", text)) return false;
    cpus = parse_softnet_cpus(text);
    return !cpus.empty();
}
