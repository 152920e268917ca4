// Parser of `tc -s qdisc show` output: adds each device's top-level qdisc backlog and drops.
#include "stats/tc_parse.h"

#include <cstring>

#include "stats/number_parse.h"

namespace {

// The parent tc names for qdiscs on the ingress hook (ingress, clsact): nothing contains them.
constexpr const char* kIngressParent = "ffff:fff1";

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Finds the next white-space-delimited word at or after `s`; returns its length (0 for none).
size_t next_word(const char*& s) {
    while (is_space(*s))
        ++s;
    size_t len = 0;
    while (s[len] != '\0' && !is_space(s[len]))
        ++len;
    return len;
}

void add_to_device(const TcParseState& state, InterfaceStats* table, int n, uint64_t backlog,
                   uint64_t drops) {
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(table[i].name, state.device) == 0) {
            table[i].qdisc_backlog += backlog;
            table[i].qdisc_drops += drops;
        }
    }
}

void start_block(TcParseState& state, const char* line) {
    state.in_device = false;
    const char* dev = std::strstr(line, " dev ");
    if (dev == nullptr) return;
    const char* word = dev + 5;
    size_t len = next_word(word);
    if (len == 0) return;
    // A name longer than a record holds cannot be told apart from another with the same first
    // 63 bytes, so such a device matches no record.
    if (len >= sizeof(state.device)) return;
    std::memcpy(state.device, word, len);
    state.device[len] = '\0';

    const char* parent = std::strstr(word + len, " parent ");
    if (parent != nullptr) {
        const char* pw = parent + 8;
        size_t plen = next_word(pw);
        if (plen != std::strlen(kIngressParent) || std::strncmp(pw, kIngressParent, plen) != 0)
            return;
    }
    state.in_device = true;
}

} // namespace

bool parse_tc_size(const char* text, uint64_t& bytes) {
    const char* p = text;
    uint64_t whole = 0;
    if (!parse_decimal_u64(p, whole)) return false;

    // Up to 18 fraction digits are kept (a 64-bit numerator); more change nothing that matters.
    uint64_t frac = 0, frac_den = 1;
    if (p[0] == '.' && p[1] >= '0' && p[1] <= '9') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            if (frac_den < 1000000000000000000ULL) {
                frac = frac * 10 + static_cast<uint64_t>(*p - '0');
                frac_den *= 10;
            }
        }
    }

    uint64_t scale = 1;
    if (p[0] == 'K' && p[1] == 'b') scale = 1ULL << 10;
    if (p[0] == 'M' && p[1] == 'b') scale = 1ULL << 20;
    if (p[0] == 'G' && p[1] == 'b') scale = 1ULL << 30;

    if (whole > UINT64_MAX / scale) return false;
    uint64_t value = whole * scale;
    unsigned __int128 part =
        (static_cast<unsigned __int128>(frac) * scale + frac_den / 2) / frac_den;
    if (part > UINT64_MAX - value) return false;
    bytes = value + static_cast<uint64_t>(part);
    return true;
}

void tc_parse_piece(TcParseState& state, const char* piece, InterfaceStats* table, int n) {
    if (std::strncmp(piece, "qdisc ", 6) == 0) {
        start_block(state, piece);
        return;
    }
    if (!state.in_device) return;

    if (const char* b = std::strstr(piece, "backlog ")) {
        uint64_t bytes = 0;
        if (parse_tc_size(b + 8, bytes) && n != 0) add_to_device(state, table, n, bytes, 0);
    }
    // The drop count is read from the line of sent bytes only: some qdiscs (pie, fq_pie)
    // repeat it on a statistics line of their own.
    const char* line = piece;
    while (*line == ' ' || *line == '\t')
        ++line;
    if (std::strncmp(line, "Sent ", 5) != 0) return;
    if (const char* d = std::strstr(line, "dropped ")) {
        const char* p = d + 8;
        uint64_t drops = 0;
        if (parse_decimal_u64(p, drops) && n != 0) add_to_device(state, table, n, 0, drops);
    }
}

void parse_tc_text(const char* text, size_t len, InterfaceStats* table, int n) {
    TcParseState state;
    char piece[kTcPieceMax + 1];
    size_t pos = 0;
    while (pos < len) {
        size_t take = 0;
        while (take < kTcPieceMax && pos + take < len) {
            if (text[pos + take++] == '\n') break;
        }
        std::memcpy(piece, text + pos, take);
        piece[take] = '\0';
        pos += take;
        tc_parse_piece(state, piece, table, n);
    }
}
