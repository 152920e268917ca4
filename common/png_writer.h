// Minimal truecolour PNG encoder: stored DEFLATE blocks in a zlib stream, one IDAT chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Running CRC-32 of PNG and zlib (reflected polynomial EDB88320): start from 0xFFFFFFFF,
// feed any number of pieces, invert the result. Computed bit by bit, without a table.
uint32_t crc32_update(uint32_t state, const uint8_t* data, size_t size);
// CRC-32 of one buffer (initial value and final inversion applied).
uint32_t crc32(const uint8_t* data, size_t size);

// Running Adler-32 (RFC 1950): start from 1, feed any number of pieces.
uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t size);
uint32_t adler32(const uint8_t* data, size_t size);

// Exact size in bytes of the file encode_png makes for a width x height image.
uint64_t png_file_size(uint32_t width, uint32_t height);

// Appends one chunk to `stream`: big-endian length, the 4 type characters, the data,
// the CRC-32 of type and data.
void write_png_chunk(std::vector<uint8_t>& stream, const char* type, const uint8_t* data,
                     size_t size);

// Encodes `rgb` (width x height x 3 bytes, top row first) as a PNG file image into `out`.
// Returns false, leaving `out` empty, when the size is not positive, the buffer is too short
// or the image data would not fit one chunk. The checksums of a large picture are shared out
// over threads while the data is produced: `checksum_runs` < 0 lets the size and the machine
// decide; 0 sums everything on the calling thread along with the data; n > 0 cuts the stored
// blocks into n runs (at most one per block), n - 1 of them summed on helper threads. The
// bytes are the same however they are computed.
bool encode_png(int width, int height, const uint8_t* rgb, size_t rgb_size,
                std::vector<uint8_t>& out, int checksum_runs = -1);

// Writes `rgb` as a PNG file at `path`, creating missing parent directories. The picture is
// written to a new file in the same directory and renamed into place when whole, so the old
// file stays when writing fails, and a link at `path` is replaced rather than followed. An
// existing path that is neither a regular file nor a link (a FIFO, a device, a directory) is
// refused, and so is a directory path that goes through another user's link in a sticky
// directory (see check_path_links). On any failure returns false with `error` = "cannot write
// screenshot " + path (followed by ": " and the refusal for such a link), and nothing new is
// left behind.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               std::string& error);
