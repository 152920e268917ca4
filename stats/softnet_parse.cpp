// Parser of /proc/net/softnet_stat: sums the dropped and time-squeezed columns over all CPUs.
#include "stats/softnet_parse.h"

#include <cstring>

#include "stats/number_parse.h"

// Sums softnet columns one piece at a time. parse_softnet_text cuts the buffer after a newline or
// at 511 bytes and passes each piece to softnet_parse_piece, which carries at_line_start over to
// the next call, so pieces must arrive in file order with one SoftnetSums for the whole pass.
void softnet_parse_piece(SoftnetSums& sums, const char* piece, size_t len) {
    bool starts_line = sums.at_line_start;
    // Updated before the early return, so that the tail of a long line can still announce the next
    // line.
    sums.at_line_start = len > 0 && piece[len - 1] == '\n';
    if (!starts_line) return;

    const char* p = piece;
    uint64_t processed = 0, dropped = 0, squeezed = 0;
    if (!parse_hex_u64(p, processed) || !parse_hex_u64(p, dropped) || !parse_hex_u64(p, squeezed))
        return;
    sums.dropped += dropped;
    sums.time_squeezed += squeezed;
    ++sums.lines;
}

SoftnetSums parse_softnet_text(const char* text, size_t len) {
    SoftnetSums sums;
    char piece[kSoftnetPieceMax + 1];
    size_t pos = 0;
    while (pos < len) {
        size_t take = 0;
        while (take < kSoftnetPieceMax && pos + take < len) {
            if (text[pos + take++] == '\n') break;
        }
        std::memcpy(piece, text + pos, take);
        piece[take] = '\0';
        pos += take;
        softnet_parse_piece(sums, piece, take);
    }
    return sums;
}

size_t fgets_length(const char* buf, size_t size) {
    while (size > 0 && buf[size - 1] != '\0')
        --size;
    return size > 0 ? size - 1 : 0;
}
