// Strict readers of the unsigned numbers found in kernel counter files, tc and softnet output.
#pragma once

#include <cstdint>

// Reads an unsigned decimal number at `p` the way "%llu" reads one: leading white space and one
// '+' are skipped and the number ends at its first non-digit. Refuses a '-' sign (which "%llu"
// would wrap into a huge value), a missing digit and a value beyond 2^64-1. On success stores the
// value, moves `p` past the last digit and returns true; on failure leaves both untouched.
bool parse_decimal_u64(const char*& p, uint64_t& value);

// The same for a hexadecimal number as "%llx" reads one (an optional "0x" or "0X" prefix).
bool parse_hex_u64(const char*& p, uint64_t& value);

// Reads the single value of a counter file whose text is `text` (NUL-terminated). Returns
// false, with `value` untouched, when the text holds no representable unsigned number.
bool parse_counter_text(const char* text, uint64_t& value);
