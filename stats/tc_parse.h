// Parser of `tc -s qdisc show` output: adds each device's top-level qdisc backlog and drops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/counters.h"

// tc output is taken in pieces of at most this many bytes; a longer line yields several pieces.
constexpr size_t kTcPieceMax = 1023;

// What the parser carries from one piece to the next.
struct TcParseState {
    char device[64] = "";   // device of the latest qdisc block; kept across blocks
    bool in_device = false; // the current block's figures are added to `device`'s record
};

// Reads the size tc prints after "backlog ": a decimal number with an optional fraction and an
// optional K, M or G (powers of 1024) before the unit letter b, as in "1514b", "39Kb", "1.5Mb".
// Stores the size rounded to the nearest byte. Returns false for no number or a size beyond
// 2^64-1.
bool parse_tc_size(const char* text, uint64_t& bytes);

// Processes one piece (NUL-terminated, as fgets returns it) against table[0..n). A "qdisc " line
// opens a block; the block's "backlog " figure and the "dropped " figure of its line of sent
// bytes (the one beginning with "Sent " after blanks) are added to the record named exactly like
// its device, but only for a qdisc that no other qdisc of the device contains: one
// at the root, or one hung on the ingress hook (parent ffff:fff1). The kernel already folds a
// child's figures into its parent's, so adding children too would count them twice.
void tc_parse_piece(TcParseState& state, const char* piece, InterfaceStats* table, int n);

// Splits `len` bytes of tc output into pieces the way fgets with a 1024-byte buffer does and
// parses each with tc_parse_piece, starting from a fresh state.
void parse_tc_text(const char* text, size_t len, InterfaceStats* table, int n);
