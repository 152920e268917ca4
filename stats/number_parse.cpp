// Strict readers of the unsigned numbers found in kernel counter files, tc and softnet output.
#include "stats/number_parse.h"

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips what scanf skips before a number: white space, then one '+'. A '-' stops the read.
const char* skip_to_digits(const char* s) {
    while (is_space(*s))
        ++s;
    if (*s == '+') ++s;
    return s;
}

bool parse_digits(const char*& p, uint64_t& value, unsigned base) {
    const char* s = skip_to_digits(p);
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hex_digit(s[2]) >= 0) s += 2;
    uint64_t v = 0;
    const char* start = s;
    for (;; ++s) {
        int d = base == 16 ? hex_digit(*s) : (*s >= '0' && *s <= '9' ? *s - '0' : -1);
        if (d < 0) break;
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / base) return false;
        v = v * base + static_cast<uint64_t>(d);
    }
    if (s == start) return false;
    value = v;
    p = s;
    return true;
}

} // namespace

bool parse_decimal_u64(const char*& p, uint64_t& value) {
    return parse_digits(p, value, 10);
}

bool parse_hex_u64(const char*& p, uint64_t& value) {
    return parse_digits(p, value, 16);
}

bool parse_counter_text(const char* text, uint64_t& value) {
    const char* p = text;
    return parse_decimal_u64(p, value);
}
