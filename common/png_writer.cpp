// PNG encoder with its own CRC-32 and Adler-32, and the checked file writer.
#include "common/png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/event_log.h"

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr uint32_t kAdlerModulus = 65521u;
// Largest n for which 255 n (n + 1) / 2 + (n + 1) (kAdlerModulus - 1) fits 32 bits.
constexpr size_t kAdlerBlock = 5552;
constexpr size_t kStoredBlockMax = 65535;
constexpr uint64_t kMaxChunkData = 0x7FFFFFFFu;

// 89 50 4E 47 0D 0A 1A 0A: high-bit byte, "PNG", CR LF, DOS end-of-file, LF.
constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

inline uint32_t crc_bit(uint32_t c) {
    return (c >> 1) ^ (kCrcPolynomial & (0u - (c & 1u)));
}

uint32_t crc_bytes(uint32_t c, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            c = crc_bit(c);
    }
    return c;
}

// Product of two polynomials modulo the CRC polynomial, in the reflected bit order
// (bit 31 is x^0). Shift and add, one bit at a time.
uint32_t multiply_mod_p(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = crc_bit(b);
    }
    return product;
}

// x^(8 n) modulo the CRC polynomial: what feeding n zero bytes multiplies a register by.
uint32_t x_pow_8n(uint64_t n) {
    uint32_t result = 1u << 31; // x^0
    uint32_t square = 1u << 23; // x^8
    for (; n != 0; n >>= 1) {
        if (n & 1) result = multiply_mod_p(result, square);
        square = multiply_mod_p(square, square);
    }
    return result;
}

// Lanes of independent CRC registers, advanced in step so that the bit-serial updates of
// different lanes overlap instead of waiting on each other.
constexpr size_t kLanes = 32;
constexpr size_t kVectorLanes = 8;
typedef uint32_t LaneVector __attribute__((vector_size(kVectorLanes * sizeof(uint32_t))));
constexpr size_t kVectors = kLanes / kVectorLanes;

// Runs lane k over data[k * span, (k + 1) * span); span is a multiple of 4.
__attribute__((target_clones("avx2", "default"))) void crc_lanes(uint32_t* registers,
                                                                 const uint8_t* data, size_t span) {
    LaneVector r[kVectors];
    for (size_t v = 0; v < kVectors; ++v)
        for (size_t l = 0; l < kVectorLanes; ++l)
            r[v][l] = registers[v * kVectorLanes + l];
    const LaneVector poly = {kCrcPolynomial, kCrcPolynomial, kCrcPolynomial, kCrcPolynomial,
                             kCrcPolynomial, kCrcPolynomial, kCrcPolynomial, kCrcPolynomial};
    const LaneVector one = {1, 1, 1, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < span; i += 4) {
        for (size_t v = 0; v < kVectors; ++v) {
            LaneVector word;
            for (size_t l = 0; l < kVectorLanes; ++l) {
                const uint8_t* p = data + (v * kVectorLanes + l) * span + i;
                // Four bytes in stream order: the reflected register takes them low byte first.
                word[l] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                          uint32_t(p[3]) << 24;
            }
            r[v] ^= word;
        }
        for (int bit = 0; bit < 32; ++bit)
            for (size_t v = 0; v < kVectors; ++v)
                r[v] = (r[v] >> 1) ^ (poly & (LaneVector{} - (r[v] & one)));
    }
    for (size_t v = 0; v < kVectors; ++v)
        for (size_t l = 0; l < kVectorLanes; ++l)
            registers[v * kVectorLanes + l] = r[v][l];
}

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put_be32(b, v);
    out.insert(out.end(), b, b + 4);
}

uint64_t raw_length(uint64_t width, uint64_t height) {
    return height * (1 + 3 * width);
}

uint64_t zlib_length(uint64_t raw) {
    uint64_t blocks = raw == 0 ? 1 : (raw + kStoredBlockMax - 1) / kStoredBlockMax;
    return 2 + raw + 5 * blocks + 4;
}

// Writes all of `data` to `fd`; false on any error.
bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

uint32_t crc32_update(uint32_t state, const uint8_t* data, size_t size) {
    // Below this the lane set-up and the combination cost more than they save.
    constexpr size_t kLaneThreshold = 4096;
    if (size < kLaneThreshold) return crc_bytes(state, data, size);

    const size_t span = size / kLanes / 4 * 4;
    uint32_t registers[kLanes] = {};
    registers[0] = state;
    crc_lanes(registers, data, span);
    // The register after lane k's bytes is carried across the span bytes of lane k + 1.
    const uint32_t carry = x_pow_8n(span);
    uint32_t c = registers[0];
    for (size_t k = 1; k < kLanes; ++k)
        c = multiply_mod_p(carry, c) ^ registers[k];
    return crc_bytes(c, data + kLanes * span, size - kLanes * span);
}

uint32_t crc32(const uint8_t* data, size_t size) {
    return ~crc32_update(0xFFFFFFFFu, data, size);
}

uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t size) {
    uint32_t a = adler & 0xFFFFu;
    uint32_t b = adler >> 16;
    while (size > 0) {
        size_t n = std::min(size, kAdlerBlock);
        size -= n;
        // Blocks of 16: b grows by 16 a plus the weighted sum of the block's bytes.
        for (; n >= 16; n -= 16, data += 16) {
            uint32_t sum = 0, weighted = 0;
            for (uint32_t i = 0; i < 16; ++i) {
                sum += data[i];
                weighted += (16 - i) * data[i];
            }
            b += 16 * a + weighted;
            a += sum;
        }
        for (; n > 0; --n) {
            a += *data++;
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
    }
    return b << 16 | a;
}

uint32_t adler32(const uint8_t* data, size_t size) {
    return adler32_update(1, data, size);
}

uint64_t png_file_size(uint32_t width, uint32_t height) {
    return 8 + 25 + 12 + zlib_length(raw_length(width, height)) + 12;
}

void write_png_chunk(std::vector<uint8_t>& stream, const char* type, const uint8_t* data,
                     size_t size) {
    const uint8_t* type_bytes = reinterpret_cast<const uint8_t*>(type);
    append_be32(stream, static_cast<uint32_t>(size));
    stream.insert(stream.end(), type_bytes, type_bytes + 4);
    if (size > 0) stream.insert(stream.end(), data, data + size);
    uint32_t crc = crc32_update(0xFFFFFFFFu, type_bytes, 4);
    crc = crc32_update(crc, data, size);
    append_be32(stream, ~crc);
}

bool encode_png(int width, int height, const uint8_t* rgb, size_t rgb_size,
                std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0) return false;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    const uint64_t row_bytes = 3 * w;
    if (rgb_size < row_bytes * h) return false;
    const uint64_t raw = raw_length(w, h);
    const uint64_t zlib_size = zlib_length(raw);
    if (zlib_size > kMaxChunkData) return false;

    out.reserve(png_file_size(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    out.insert(out.end(), kSignature, kSignature + 8);

    uint8_t ihdr[13];
    put_be32(ihdr, static_cast<uint32_t>(w));
    put_be32(ihdr + 4, static_cast<uint32_t>(h));
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // colour type: truecolour
    ihdr[10] = 0; // compression method: deflate
    ihdr[11] = 0; // filter method: adaptive, every row filter type None here
    ihdr[12] = 0; // no interlace
    write_png_chunk(out, "IHDR", ihdr, sizeof ihdr);

    std::vector<uint8_t> zlib(static_cast<size_t>(zlib_size));
    uint8_t* z = zlib.data();
    *z++ = 0x78; // deflate, 32 KiB window
    *z++ = 0x01; // no dictionary, level bits 0; 0x7801 is a multiple of 31

    // The filtered data (a 0 filter byte before every row) goes straight into stored blocks.
    uint64_t remaining = raw;
    uint64_t row = 0;
    uint64_t column = 0; // position within the current filtered row, 0 = the filter byte
    uint32_t adler = 1;
    do {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kStoredBlockMax));
        remaining -= piece;
        *z++ = remaining == 0 ? 1 : 0;
        z[0] = uint8_t(piece);
        z[1] = uint8_t(piece >> 8);
        z[2] = uint8_t(~piece);
        z[3] = uint8_t(~piece >> 8);
        z += 4;
        uint8_t* const piece_start = z;
        size_t left = piece;
        while (left > 0) {
            if (column == 0) {
                *z++ = 0;
                --left;
                column = 1;
                continue;
            }
            const size_t take =
                static_cast<size_t>(std::min<uint64_t>(left, row_bytes - (column - 1)));
            memcpy(z, rgb + row * row_bytes + (column - 1), take);
            z += take;
            left -= take;
            column += take;
            if (column - 1 == row_bytes) {
                column = 0;
                ++row;
            }
        }
        adler = adler32_update(adler, piece_start, piece);
    } while (remaining > 0);
    put_be32(z, adler);

    write_png_chunk(out, "IDAT", zlib.data(), zlib.size());
    write_png_chunk(out, "IEND", nullptr, 0);
    return true;
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               std::string& error) {
    error = "cannot write screenshot " + path;
    std::vector<uint8_t> file;
    if (!encode_png(width, height, rgb.data(), rgb.size(), file)) return false;

    create_parent_dirs(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, file.data(), file.size());
    struct stat opened {};
    const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (close(fd) != 0) ok = false;
    if (ok) {
        error.clear();
        return true;
    }
    // Remove the partial file, but only if the path still names that regular file itself
    // (not a device such as /dev/full, not a symbolic link to it).
    struct stat named {};
    if (regular && lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        unlink(path.c_str());
    return false;
}
