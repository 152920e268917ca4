// The fixed-width text report printed for every sample, and the texts of an interface row.
#include "stats/report.h"

#include <cerrno>

namespace {

// Set and read on the main thread only.
bool output_lost = false;

std::string formatted_u64(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return text;
}

std::string formatted_rate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

std::string printable_name(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return shown;
}

void print_report(std::FILE* out, uint64_t dropped, uint64_t dropped_increase,
                  uint64_t time_squeezed, uint64_t squeezed_increase, bool softnet_ok,
                  const std::vector<InterfaceRow>& rows,
                  const std::vector<std::string>& stage_lines) {
    if (softnet_ok)
        std::fprintf(out, "softnet backlog: dropped=%llu (+%llu/s) time_squeezed=%llu (+%llu/s)\n",
                     static_cast<unsigned long long>(dropped),
                     static_cast<unsigned long long>(dropped_increase),
                     static_cast<unsigned long long>(time_squeezed),
                     static_cast<unsigned long long>(squeezed_increase));
    else
        std::fputs("softnet backlog: /proc/net/softnet_stat not available\n", out);
    for (const std::string& line : stage_lines)
        std::fprintf(out, "%s\n", line.c_str());
    std::fprintf(out, "%-16s %6s %10s %10s %10s %10s %12s %12s\n", "INTERFACE", "TXQLEN",
                 "RX-DROP/s", "TX-DROP/s", "RX-MISS/s", "FIFO-ERR/s", "QDISC-BACKLOG",
                 "QDISC-DROPS");
    if (rows.empty()) std::fprintf(out, "%s\n", kNoDropsLine);
    for (const InterfaceRow& r : rows)
        std::fprintf(out, "%-16s %6llu %10.1f %10.1f %10.1f %10.1f %12llu %12llu\n",
                     printable_name(r.name).c_str(),
                     static_cast<unsigned long long>(r.tx_queue_len), r.rx_drop_rate,
                     r.tx_drop_rate, r.rx_missed_rate, r.fifo_error_rate,
                     static_cast<unsigned long long>(r.qdisc_backlog),
                     static_cast<unsigned long long>(r.qdisc_drops));
    flush_report_output(out);
}

void flush_report_output(std::FILE* out) {
    // A write that failed while a line was printed leaves the error flag and its errno behind.
    const bool failed = std::fflush(out) != 0 || std::ferror(out);
    if (failed && errno == EPIPE && out == stdout) output_lost = true;
}

bool standard_output_lost() {
    return output_lost;
}

void print_report(uint64_t dropped, uint64_t dropped_increase, uint64_t time_squeezed,
                  uint64_t squeezed_increase, bool softnet_ok,
                  const std::vector<InterfaceRow>& rows,
                  const std::vector<std::string>& stage_lines) {
    print_report(stdout, dropped, dropped_increase, time_squeezed, squeezed_increase, softnet_ok,
                 rows, stage_lines);
}

std::vector<std::string> list_cells(const InterfaceRow& row) {
    return {printable_name(row.name),           formatted_u64(row.tx_queue_len),
            formatted_rate(row.rx_drop_rate),   formatted_rate(row.tx_drop_rate),
            formatted_rate(row.rx_missed_rate), formatted_rate(row.fifo_error_rate),
            formatted_u64(row.qdisc_backlog),   formatted_u64(row.qdisc_drops)};
}
