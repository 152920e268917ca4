// The stack's counter tables: /proc/net/snmp, /proc/net/netstat and /proc/net/snmp6.
#include "stats/net_counters.h"

#include "stats/proc_text.h"

namespace {

// "Udp:" -> "Udp"; empty when the word is not a table prefix.
std::string_view prefix_of(std::string_view word) {
    // A lone colon is refused too, since its prefix would be empty.
    if (word.size() < 2 || word.back() != ':') return {};
    return word.substr(0, word.size() - 1);
}

} // namespace

bool NetCounters::find(std::string_view name, uint64_t& value) const {
    for (const auto& [key, v] : values)
        if (key == name) {
            value = v;
            return true;
        }
    return false;
}

uint64_t NetCounters::get(std::string_view name) const {
    uint64_t v = 0;
    // Relies on find leaving v alone on a miss, so an absent counter and one that is really 0 look
    // the same here.
    find(name, v);
    return v;
}

void parse_table_pairs(std::string_view text, NetCounters& out) {
    const std::vector<std::string_view> lines = split_lines(text);
    // The bound leaves a last line without a partner unread, and keeps lines[i + 1] valid for
    // empty text.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> names = split_words(lines[i]);
        const std::vector<std::string_view> values = split_words(lines[i + 1]);
        if (names.empty() || values.empty()) continue;
        const std::string_view prefix = prefix_of(names[0]);
        // A mismatch moves on by one line only, so a stray line does not shift the pairing of
        // those after it.
        if (prefix.empty() || prefix_of(values[0]) != prefix) continue;
        // A header line's own words are names, not numbers: the pair is taken as one.
        uint64_t probe = 0;
        if (names.size() > 1 && word_u64(names[1], 10, probe)) continue;
        for (std::size_t k = 1; k < names.size() && k < values.size(); ++k) {
            uint64_t v = 0;
            // Skips this column alone; k indexes both lines, so later names still meet their own
            // values.
            if (!word_u64(values[k], 10, v)) continue;
            out.values.emplace_back(std::string(prefix) + std::string(names[k]), v);
        }
        ++i;
    }
}

void parse_name_values(std::string_view text, NetCounters& out) {
    for (const std::string_view line : split_lines(text)) {
        const std::vector<std::string_view> words = split_words(line);
        uint64_t v = 0;
        if (words.size() == 2 && word_u64(words[1], 10, v))
            out.values.emplace_back(std::string(words[0]), v);
    }
}

NetCounterFiles read_net_counters(NetCounters& out, const std::string& root) {
    NetCounterFiles files;
    // Cleared only here, because both parsers append and the three files must add up in one table.
    out.values.clear();
    std::string text;
    // The assignment in the condition is intended: it records whether the file was read, and a
    // failure does not stop the next one.
    if ((files.snmp = read_root_text(root, "proc/net/snmp", text))) parse_table_pairs(text, out);
    if ((files.netstat = read_root_text(root, "proc/net/netstat", text)))
        parse_table_pairs(text, out);
    if ((files.snmp6 = read_root_text(root, "proc/net/snmp6", text))) parse_name_values(text, out);
    return files;
}
