// Parser of /proc/net/softnet_stat: sums the dropped and time-squeezed columns over all CPUs.
#pragma once

#include <cstddef>
#include <cstdint>

// The file is taken in pieces of at most this many bytes; a longer line yields several pieces.
constexpr size_t kSoftnetPieceMax = 511;

// Running sums over the lines parsed so far.
struct SoftnetSums {
    uint64_t dropped = 0;
    uint64_t time_squeezed = 0;
    int lines = 0;             // lines that yielded three columns
    bool at_line_start = true; // the next piece begins a line (not the rest of a long one)
};

// Processes one piece of `len` bytes followed by a NUL, as fgets stores it. A piece that begins
// a line and starts with three hexadecimal columns (processed, dropped, time squeezed) adds the
// second and third to the sums and counts the line; other lines are skipped. The rest of a line
// longer than one piece is skipped: its columns were read from its first piece, and one line is
// one CPU. Whether the piece ends its line is told by its last byte, so a NUL byte inside a line
// hides the rest of that line only.
void softnet_parse_piece(SoftnetSums& sums, const char* piece, size_t len);

// The number of bytes fgets stored in `buf` (of `size` bytes, every byte set to a non-NUL value
// before the call): the position of the last NUL, which is the one fgets appended.
size_t fgets_length(const char* buf, size_t size);

// Parses `len` bytes of the file, split into pieces the way fgets with a 512-byte buffer does.
SoftnetSums parse_softnet_text(const char* text, size_t len);
