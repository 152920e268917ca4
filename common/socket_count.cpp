// Socket counts for the CSV log: one line per socket in each kernel table.
#include "common/socket_count.h"

#include <cstdint>
#include <cstdio>

namespace {

// Lines after the first one; 0 when the file cannot be opened.
uint64_t count_table(const std::string& path) {
    FILE* f = fopen(path.c_str(), "re");
    if (!f) return 0;
    uint64_t lines = 0;
    bool in_line = false;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                ++lines;
                in_line = false;
            } else {
                in_line = true;
            }
        }
    }
    fclose(f);
    if (in_line) ++lines; // a last line without its line feed
    return lines > 0 ? lines - 1 : 0;
}

} // namespace

std::vector<std::string> count_sockets(const std::string& root) {
    std::string base = root;
    if (base.empty() || base.back() != '/') base += '/';
    base += "proc/net/";
    uint64_t tcp = count_table(base + "tcp") + count_table(base + "tcp6");
    uint64_t udp = count_table(base + "udp") + count_table(base + "udp6");
    return {std::to_string(tcp), std::to_string(udp)};
}
