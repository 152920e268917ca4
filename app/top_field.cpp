// The "Top:" field's states.
#include "app/top_field.h"

#include <cstdio>

namespace {

// Turns the typed row limit into the field's state. Editing only stores text; applying has it
// trimmed, parsed and range-checked, and replaces the limit in force only on success. The refusal
// messages spell out these bounds as literal text, so change both together.
constexpr int kLeast = 1;
constexpr int kMost = 128;

bool blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string top_text_of(int limit) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", limit);
    return buf;
}

bool judge_top_text(const std::string& text, int& value, std::string& reason) {
    std::size_t a = 0, b = text.size();
    while (a < b && blank(text[a]))
        ++a;
    while (b > a && blank(text[b - 1]))
        --b;
    const std::string t = text.substr(a, b - a);
    char buf[160];
    if (t.empty()) {
        reason = "Top: needs a number of rows from 1 to 128";
        return false;
    }
    std::size_t i = 0;
    const bool negative = t[0] == '-';
    if (t[0] == '+' || t[0] == '-') i = 1;
    // A lone sign leaves i equal to the size, so "+" is refused as not a number.
    bool digits = i < t.size();
    long v = 0;
    for (std::size_t j = i; j < t.size() && digits; ++j) {
        if (t[j] < '0' || t[j] > '9') {
            digits = false;
            break;
        }
        // v never exceeds 1289, so long input cannot overflow, yet later characters are still
        // checked: "9999x" is not a number.
        if (v <= kMost) v = v * 10 + (t[j] - '0'); // stops growing once past the most
    }
    // The text quoted as typed, shortened so that the line stays a line.
    const std::string shown = t.size() > 24 ? t.substr(0, 24) + "..." : t;
    if (!digits) {
        std::snprintf(buf, sizeof buf, "Top: \"%s\" is not a number of rows (1 to 128)",
                      shown.c_str());
        reason = buf;
        return false;
    }
    if (negative) v = -v;
    if (v < kLeast || v > kMost) {
        std::snprintf(buf, sizeof buf, "Top: %s is outside 1 to 128", shown.c_str());
        reason = buf;
        return false;
    }
    // Written only on success; create_widgets relies on this to keep its default.
    value = static_cast<int>(v);
    reason.clear();
    return true;
}

void edit_top_field(TopField& field, const std::string& text) {
    field.text = text;
}

bool apply_top_field(TopField& field) {
    int value = 0;
    std::string reason;
    if (!judge_top_text(field.text, value, reason)) {
        field.refused = true;
        field.refusal = reason;
        return false;
    }
    // Compared before the overwrite: " +020 " over 20 returns false, though the text becomes "20".
    const bool changed = value != field.applied;
    field.applied = value;
    field.text = top_text_of(value);
    field.refused = false;
    field.refusal.clear();
    return changed;
}
