// Connection tracking statistics and the table's size.
#include "stats/conntrack_stat.h"

#include <vector>

#include "stats/number_parse.h"
#include "stats/proc_text.h"

namespace {

// The index found in the header also serves for the rows, which hold their values in the same
// order; -1 marks a name the header lacks.
int column_of(const std::vector<std::string_view>& names, std::string_view wanted) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return static_cast<int>(i);
    return -1;
}

bool read_decimal(const std::string& root, const char* rel, uint64_t& value) {
    std::string text;
    return read_root_text(root, rel, text) && parse_counter_text(text.c_str(), value);
}

} // namespace

bool parse_conntrack_stat(std::string_view text, ConntrackReading& out) {
    const std::vector<std::string_view> lines = split_lines(text);
    if (lines.empty()) return false;
    const std::vector<std::string_view> names = split_words(lines[0]);
    const int drop = column_of(names, "drop");
    const int early = column_of(names, "early_drop");
    const int failed = column_of(names, "insert_failed");
    // One known name is enough to go on. Returning here leaves `out` as the caller had it.
    if (drop < 0 && early < 0 && failed < 0) return false;
    out.drop = out.early_drop = out.insert_failed = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string_view> words = split_words(lines[i]);
        // Values are matched to names by position alone, so a row of another length is skipped;
        // this also keeps every index below within `words`.
        if (words.size() != names.size()) continue;
        // A column the header lacks keeps its 0 here and adds nothing to its sum.
        uint64_t v[3] = {};
        const int cols[3] = {drop, early, failed};
        bool ok = true;
        for (int k = 0; k < 3; ++k)
            if (cols[k] >= 0 && !word_u64(words[static_cast<std::size_t>(cols[k])], 16, v[k]))
                ok = false;
        // All three values are parsed before any is added, so a bad one drops the whole row rather
        // than part of it.
        if (!ok) continue;
        out.drop += v[0];
        out.early_drop += v[1];
        out.insert_failed += v[2];
    }
    return true;
}

ConntrackReading read_conntrack(const std::string& root) {
    ConntrackReading r;
    std::string text;
    if (!read_root_text(root, "proc/net/stat/nf_conntrack", text)) return r;
    r.loaded = parse_conntrack_stat(text, r);
    if (!r.loaded) return r;
    // The reads stop at the first failure, so `count` may be set while `size_known` is false.
    r.size_known = read_decimal(root, "proc/sys/net/netfilter/nf_conntrack_count", r.count) &&
                   read_decimal(root, "proc/sys/net/netfilter/nf_conntrack_max", r.max) &&
                   r.max != 0;
    return r;
}

uint64_t conntrack_use_percent(const ConntrackReading& reading) {
    // Also keeps the division below from a zero `max`.
    if (!reading.size_known || reading.max == 0) return 0;
    // In 128 bits: count * 100 cannot overflow, and a count above max shows as it is.
    const unsigned __int128 p = static_cast<unsigned __int128>(reading.count) * 100 / reading.max;
    return static_cast<uint64_t>(p);
}
