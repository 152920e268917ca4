// The fixed-width text report printed for every sample, and the texts of an interface row.
#include "stats/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "stats/report_writer.h"

namespace {

// Set and read on the main thread only.
bool output_lost = false;

std::string formatted_u64(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return text;
}

// 12.34 gives "12.3". A text too long for the buffer is cut by snprintf, not written past its end.
std::string formatted_rate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence at `s[i]` and its code point, or 0 when the bytes
// there are not one (a lone continuation byte, a truncated or overlong sequence).
size_t utf8_sequence(const std::string& s, size_t i, uint32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t min = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        len = 2;
        code = lead & 0x1f;
        min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        len = 3;
        code = lead & 0x0f;
        min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        len = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3f);
    }
    return code >= min && code <= 0x10ffff ? len : 0;
}

// C1 controls (U+009B is a one-character CSI to many terminals) and the marks that reorder or
// redirect the text around them.
bool hidden_control(uint32_t code) {
    return (code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e || code == 0x200f ||
           (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string printable_name(const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x80) {
            shown += (byte < 0x20 || byte == 0x7f) ? '?' : name[i];
            ++i;
            continue;
        }
        uint32_t code = 0;
        const size_t len = utf8_sequence(name, i, code);
        if (len == 0) {
            // A byte outside any UTF-8 character: 0x80..0x9f are C1 controls to an 8-bit
            // terminal; the rest are shown as they are.
            shown += byte <= 0x9f ? '?' : name[i];
            ++i;
        } else {
            if (hidden_control(code))
                shown += '?';
            else
                shown.append(name, i, len);
            i += len;
        }
    }
    return shown;
}

namespace {

// Appends one formatted line; every line of the report fits the buffer (names are at most 63
// bytes).
__attribute__((format(printf, 2, 3))) void append_line(std::string& text, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) text.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

} // namespace

namespace {

// Says once on standard error that the report is being lost, and why, once a write has failed
// for another reason than a reader that left (which ends the run instead).
void tell_output_failure() {
    static bool told = false;
    const ReportOutputState state = report_output().state();
    if (told || state.error == 0) return;
    told = true;
    std::fprintf(stderr, "sluicemon: the report on standard output is being lost: %s\n",
                 std::strerror(state.error));
}

void submit_output(const std::string& text) {
    report_output().submit(text);
    tell_output_failure();
}

} // namespace

std::string format_report(uint64_t dropped, uint64_t dropped_increase, uint64_t time_squeezed,
                          uint64_t squeezed_increase, bool softnet_ok,
                          const std::vector<InterfaceRow>& rows,
                          const std::vector<std::string>& stage_lines) {
    std::string text;
    if (softnet_ok)
        append_line(text, "softnet backlog: dropped=%llu (+%llu/s) time_squeezed=%llu (+%llu/s)\n",
                    static_cast<unsigned long long>(dropped),
                    static_cast<unsigned long long>(dropped_increase),
                    static_cast<unsigned long long>(time_squeezed),
                    static_cast<unsigned long long>(squeezed_increase));
    else
        text += "softnet backlog: /proc/net/softnet_stat not available\n";
    for (const std::string& line : stage_lines)
        text += line + "\n";
    // QDISC-DROP/s comes last, so that the columns before it read as they always have.
    append_line(text, "%-16s %6s %10s %10s %10s %10s %12s %12s %12s\n", "INTERFACE", "TXQLEN",
                "RX-DROP/s", "TX-DROP/s", "RX-MISS/s", "FIFO-ERR/s", "QDISC-BACKLOG", "QDISC-DROPS",
                "QDISC-DROP/s");
    if (rows.empty()) append_line(text, "%s\n", kNoDropsLine);
    for (const InterfaceRow& r : rows)
        append_line(text, "%-16s %6llu %10.1f %10.1f %10.1f %10.1f %12llu %12llu %12.1f\n",
                    printable_name(r.name).c_str(), static_cast<unsigned long long>(r.tx_queue_len),
                    r.rx_drop_rate, r.tx_drop_rate, r.rx_missed_rate, r.fifo_error_rate,
                    static_cast<unsigned long long>(r.qdisc_backlog),
                    static_cast<unsigned long long>(r.qdisc_drops), r.qdisc_drop_rate);
    return text;
}

void print_report(std::FILE* out, uint64_t dropped, uint64_t dropped_increase,
                  uint64_t time_squeezed, uint64_t squeezed_increase, bool softnet_ok,
                  const std::vector<InterfaceRow>& rows,
                  const std::vector<std::string>& stage_lines) {
    const std::string text = format_report(dropped, dropped_increase, time_squeezed,
                                           squeezed_increase, softnet_ok, rows, stage_lines);
    if (out == stdout) {
        submit_output(text);
        return;
    }
    std::fputs(text.c_str(), out);
    flush_report_output(out);
}

void flush_report_output(std::FILE* out) {
    // A write that failed while a line was printed leaves the error flag and its errno behind.
    const bool failed = std::fflush(out) != 0 || std::ferror(out);
    // EPIPE is seen here when SIGPIPE is ignored or handled; by default that signal ends the
    // process first. Nothing clears the flag again, so one lost write is remembered until the
    // process ends.
    if (failed && errno == EPIPE && out == stdout) output_lost = true;
}

void print_output_text(const std::string& text) {
    submit_output(text);
}

bool finish_standard_output(int timeout_ms) {
    ReportWriter& writer = report_output();
    writer.drain(timeout_ms);
    tell_output_failure();
    const ReportOutputState state = writer.state();
    const unsigned long dropped = state.dropped + state.waiting;
    if (dropped > 0 && state.error == 0 && !state.reader_gone)
        std::fprintf(stderr,
                     "sluicemon: %lu report%s dropped whole: standard output was not read fast "
                     "enough\n",
                     dropped, dropped == 1 ? " was" : "s were");
    return state.error == 0;
}

bool standard_output_pending() {
    return report_output().state().waiting != 0;
}

bool standard_output_lost() {
    return output_lost || report_output().state().reader_gone;
}

void print_report(uint64_t dropped, uint64_t dropped_increase, uint64_t time_squeezed,
                  uint64_t squeezed_increase, bool softnet_ok,
                  const std::vector<InterfaceRow>& rows,
                  const std::vector<std::string>& stage_lines) {
    print_report(stdout, dropped, dropped_increase, time_squeezed, squeezed_increase, softnet_ok,
                 rows, stage_lines);
}

std::vector<std::string> list_cells(const InterfaceRow& row) {
    return {printable_name(row.name),
            formatted_u64(row.tx_queue_len),
            formatted_rate(row.rx_drop_rate),
            formatted_rate(row.tx_drop_rate),
            formatted_rate(row.rx_missed_rate),
            formatted_rate(row.fifo_error_rate),
            formatted_rate(row.qdisc_drop_rate),
            formatted_u64(row.qdisc_backlog),
            formatted_u64(row.qdisc_drops)};
}
