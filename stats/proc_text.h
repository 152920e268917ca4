// Whole proc files as text, split into lines and words, for the readers of the stack's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files longer than this are cut there: no table of the stack comes near it, and a stand-in
// that never ends cannot make a sample wait or grow without bound.
constexpr std::size_t kProcTextMax = 1u << 20;

// Reads ROOT/`rel` whole (at most kProcTextMax bytes) into `out`. False when the file cannot
// be opened or read; `out` is then empty.
bool read_root_text(const std::string& root, const char* rel, std::string& out);

// The lines of `text`, without their '\n'; a last line without one counts too.
std::vector<std::string_view> split_lines(std::string_view text);

// The words of one line, split at blanks and tabs.
std::vector<std::string_view> split_words(std::string_view line);

// A whole word as an unsigned number of the given base (10 or 16), nothing else in it: no sign,
// no prefix, no trailing byte, at most 2^64-1. False, with `value` untouched, otherwise.
bool word_u64(std::string_view word, unsigned base, uint64_t& value);
