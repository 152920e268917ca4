// PNG encoder with its own CRC-32 and Adler-32, and the checked file writer.
#include "common/png_writer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/event_log.h"
#include "common/safe_path.h"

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

inline uint32_t little_endian(uint32_t stored) {
    if constexpr (std::endian::native == std::endian::little) return stored;
    return __builtin_bswap32(stored);
}

// Lanes of independent CRC registers, advanced in step so that the bit-serial updates of
// different lanes overlap instead of waiting on each other: 4 vectors of 8 lanes.
constexpr size_t kVectorLanes = 8;
constexpr size_t kLanes = 4 * kVectorLanes;
typedef uint32_t LaneVector __attribute__((vector_size(kVectorLanes * sizeof(uint32_t))));

typedef int32_t SignedLaneVector __attribute__((vector_size(kVectorLanes * sizeof(int32_t))));

// One bit step of every lane of a vector: shift, and add the polynomial where bit 0 was set.
inline __attribute__((always_inline)) void crc_bit_lanes(LaneVector& r) {
    const LaneVector shifted = r >> 1;
    const SignedLaneVector low_bit_set = reinterpret_cast<SignedLaneVector>(r & 1u) != 0;
    r = low_bit_set ? shifted ^ kCrcPolynomial : shifted;
}

// The next 4 bytes of the 8 lanes starting at lane `first`, in stream order: the reflected
// register takes them low byte first, which is the host's order on little-endian machines.
inline __attribute__((always_inline)) void xor_lane_words(LaneVector& r, const uint8_t* data,
                                                          size_t span, size_t first, size_t i) {
    LaneVector word;
    for (size_t l = 0; l < kVectorLanes; ++l) {
        uint32_t w;
        memcpy(&w, data + (first + l) * span + i, 4);
        word[l] = little_endian(w);
    }
    r ^= word;
}

// The AVX2 copy is picked at load time by an ifunc resolver; the thread sanitizer's runtime is
// not up yet then and an instrumented resolver crashes, so such builds keep the plain copy.
#if defined(__SANITIZE_THREAD__)
#define CRC_LANE_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CRC_LANE_CLONES
#endif
#endif
#ifndef CRC_LANE_CLONES
#define CRC_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// Runs lane k over data[k * span, (k + 1) * span); span is a multiple of 4.
CRC_LANE_CLONES void crc_lanes(uint32_t* registers, const uint8_t* data, size_t span) {
    LaneVector r0, r1, r2, r3;
    memcpy(&r0, registers, sizeof r0);
    memcpy(&r1, registers + kVectorLanes, sizeof r1);
    memcpy(&r2, registers + 2 * kVectorLanes, sizeof r2);
    memcpy(&r3, registers + 3 * kVectorLanes, sizeof r3);
    for (size_t i = 0; i < span; i += 4) {
        xor_lane_words(r0, data, span, 0, i);
        xor_lane_words(r1, data, span, kVectorLanes, i);
        xor_lane_words(r2, data, span, 2 * kVectorLanes, i);
        xor_lane_words(r3, data, span, 3 * kVectorLanes, i);
        for (int bit = 0; bit < 32; ++bit) {
            crc_bit_lanes(r0);
            crc_bit_lanes(r1);
            crc_bit_lanes(r2);
            crc_bit_lanes(r3);
        }
    }
    memcpy(registers, &r0, sizeof r0);
    memcpy(registers + kVectorLanes, &r1, sizeof r1);
    memcpy(registers + 2 * kVectorLanes, &r2, sizeof r2);
    memcpy(registers + 3 * kVectorLanes, &r3, sizeof r3);
}

// Column sums of `blocks` 32-byte blocks: a[j] = sum of byte j of every block, b[j] = sum
// over blocks of a[j] as it stood after that block. Fits 32 bits for up to 5552 bytes.
struct AdlerColumns {
    uint32_t a[32];
    uint32_t b[32];
};

AdlerColumns adler_columns(const uint8_t* data, size_t blocks) {
    AdlerColumns c{};
    for (size_t k = 0; k < blocks; ++k, data += 32) {
        for (int j = 0; j < 32; ++j) {
            c.a[j] += data[j];
            c.b[j] += c.a[j];
        }
    }
    return c;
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
    uint64_t a = adler & 0xFFFFu;
    uint64_t b = adler >> 16;
    while (size > 0) {
        size_t n = std::min(size, kAdlerBlock);
        size -= n;
        // Whole 32-byte blocks: position j of every block goes to column j. With N bytes,
        // b grows by N a + sum of byte u times (N - u), which the column sums give as
        // 32 * sum(column_b) - sum(j * column_a).
        const size_t blocks = n / 32;
        if (blocks > 0) {
            AdlerColumns columns = adler_columns(data, blocks);
            const uint64_t bytes = 32 * blocks;
            uint64_t sum_a = 0, sum_b = 0, weighted = 0;
            for (uint32_t j = 0; j < 32; ++j) {
                sum_a += columns.a[j];
                sum_b += columns.b[j];
                weighted += uint64_t(j) * columns.a[j];
            }
            b = (b + bytes * a + 32 * sum_b - weighted) % kAdlerModulus;
            a = (a + sum_a) % kAdlerModulus;
            data += bytes;
            n -= bytes;
        }
        for (; n > 0; --n) {
            a += *data++;
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
    }
    return static_cast<uint32_t>(b << 16 | a);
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

namespace {

// True when a width x height picture fits `rgb_size` bytes and one IDAT chunk.
bool encodable(int width, int height, size_t rgb_size) {
    if (width <= 0 || height <= 0) return false;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    return rgb_size >= 3 * w * h && zlib_length(raw_length(w, h)) <= kMaxChunkData;
}

// Where the filtered data (a 0 filter byte before every row) and its stored blocks lie.
struct StoredLayout {
    const uint8_t* rgb;
    uint64_t row_bytes; // 3 x width
    uint64_t raw;       // filtered data length, never 0
    uint64_t blocks;    // stored blocks, every one full but the last
};

// Writes stored block `index`, header and data, into `out` (room for 5 + 65535 bytes) and
// returns its size. Each block is built from its position alone, so blocks can be built
// in any order and on any thread.
size_t build_stored_block(const StoredLayout& layout, uint64_t index, uint8_t* out) {
    const uint64_t start = index * kStoredBlockMax;
    const size_t size =
        static_cast<size_t>(std::min<uint64_t>(layout.raw - start, kStoredBlockMax));
    out[0] = index + 1 == layout.blocks ? 1 : 0; // BFINAL, block type 00 (stored)
    out[1] = uint8_t(size);
    out[2] = uint8_t(size >> 8);
    out[3] = uint8_t(~size);
    out[4] = uint8_t(~size >> 8);
    uint8_t* z = out + 5;
    const uint64_t filtered_row = 1 + layout.row_bytes;
    uint64_t row = start / filtered_row;
    uint64_t column = start % filtered_row; // 0 = the filter byte
    size_t left = size;
    while (left > 0) {
        if (column == 0) {
            *z++ = 0;
            --left;
            column = 1;
            continue;
        }
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(left, layout.row_bytes - (column - 1)));
        memcpy(z, layout.rgb + row * layout.row_bytes + (column - 1), take);
        z += take;
        left -= take;
        column += take;
        if (column - 1 == layout.row_bytes) {
            column = 0;
            ++row;
        }
    }
    return 5 + size;
}

// The checksums of a run of consecutive stored blocks, each started afresh (CRC register 0,
// Adler sums 0) so that runs summed apart can be joined in stream order.
struct RunSums {
    uint64_t first_block = 0, end_block = 0;
    uint32_t crc = 0;          // over the blocks' headers and data
    uint64_t stream_bytes = 0; // what the CRC covers
    uint32_t adler = 0;        // over the blocks' data only
    uint64_t data_bytes = 0;   // what the Adler sums cover
};

void sum_run(const StoredLayout& layout, RunSums& run, const std::atomic<bool>& stop) {
    std::vector<uint8_t> block(5 + kStoredBlockMax);
    for (uint64_t k = run.first_block; k < run.end_block; ++k) {
        if (stop.load(std::memory_order_relaxed)) return;
        const size_t size = build_stored_block(layout, k, block.data());
        run.crc = crc32_update(run.crc, block.data(), size);
        run.adler = adler32_update(run.adler, block.data() + 5, size - 5);
        run.stream_bytes += size;
        run.data_bytes += size - 5;
    }
}

// The CRC register after feeding A then B, from the register after A and B's register from
// 0: the bits of the first go on through B's bytes as through zeros.
uint32_t crc_join(uint32_t after_first, uint32_t second_from_zero, uint64_t second_bytes) {
    return multiply_mod_p(x_pow_8n(second_bytes), after_first) ^ second_from_zero;
}

// Adler-32 of A then B, from Adler-32 of A and B's sums from 0: every byte of B adds A's
// low sum once more to the high sum.
uint32_t adler_join(uint32_t first, uint32_t second_from_zero, uint64_t second_bytes) {
    const uint64_t a1 = first & 0xFFFFu, b1 = first >> 16;
    const uint64_t a2 = second_from_zero & 0xFFFFu, b2 = second_from_zero >> 16;
    const uint64_t a = (a1 + a2) % kAdlerModulus;
    const uint64_t b = (b1 + b2 + (second_bytes % kAdlerModulus) * a1) % kAdlerModulus;
    return static_cast<uint32_t>(b << 16 | a);
}

// Stored blocks per run at the least: below about 128 KiB a thread costs more to start than
// its share of the checksums. Beyond a few runs the threads' start, not the sums, sets the pace.
constexpr uint64_t kMinBlocksPerRun = 2;
constexpr uint64_t kMaxRuns = 6;

// The processors this process may run on (fewer than the machine's under taskset or a
// container's CPU set): more runs than that only queue behind each other.
uint64_t usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<uint64_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// 0 (sums made with the data) for pictures too small to share out, else the number of runs.
uint64_t automatic_runs(uint64_t blocks) {
    const uint64_t cores = usable_cores();
    const uint64_t runs = std::min({blocks / kMinBlocksPerRun, kMaxRuns, cores});
    return runs < 2 ? 0 : runs;
}

// Checksum threads that are told to stop and are always joined, also when a sink throws.
struct ChecksumThreads {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    ~ChecksumThreads() {
        stop.store(true, std::memory_order_relaxed);
        join();
    }
    void join() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
};

// Produces the PNG file image piece by piece, handing each piece to `sink`, which returns
// false to stop. Only a stored block at a time is held per thread, so a large picture needs
// no file-sized buffers. With `checksum_runs` > 0 the blocks are cut into that many runs:
// helper threads sum all but the last while this thread hands the blocks on, then it sums
// the last itself. The sums follow the data in the file, so nothing waits for them before
// the end.
// False when the size is impossible or the sink stopped.
bool encode_png_pieces(int width, int height, const uint8_t* rgb, size_t rgb_size,
                       const std::function<bool(const uint8_t*, size_t)>& sink, int checksum_runs) {
    if (!encodable(width, height, rgb_size)) return false;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    const uint64_t raw = raw_length(w, h);
    const StoredLayout layout{rgb, 3 * w, raw, (raw + kStoredBlockMax - 1) / kStoredBlockMax};
    const uint64_t zlib_size = zlib_length(raw);

    std::vector<uint8_t> piece;
    piece.reserve(8 + 25 + 8 + 2 + 5 + kStoredBlockMax);
    piece.insert(piece.end(), kSignature, kSignature + 8);
    uint8_t ihdr[13];
    put_be32(ihdr, static_cast<uint32_t>(w));
    put_be32(ihdr + 4, static_cast<uint32_t>(h));
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // colour type: truecolour
    ihdr[10] = 0; // compression method: deflate
    ihdr[11] = 0; // filter method: adaptive, every row filter type None here
    ihdr[12] = 0; // no interlace
    write_png_chunk(piece, "IHDR", ihdr, sizeof ihdr);

    // The IDAT chunk, written as it is built: length and type now, its CRC at the end.
    append_be32(piece, static_cast<uint32_t>(zlib_size));
    const size_t idat_start = piece.size();
    piece.insert(piece.end(), {'I', 'D', 'A', 'T'});
    piece.push_back(0x78); // deflate, 32 KiB window
    piece.push_back(0x01); // no dictionary, level bits 0; 0x7801 is a multiple of 31
    uint32_t crc = crc32_update(0xFFFFFFFFu, piece.data() + idat_start, piece.size() - idat_start);
    uint32_t adler = 1;
    if (!sink(piece.data(), piece.size())) return false;

    const uint64_t run_count = checksum_runs < 0
                                   ? automatic_runs(layout.blocks)
                                   : std::min<uint64_t>(unsigned(checksum_runs), layout.blocks);
    std::vector<RunSums> runs(run_count);
    for (uint64_t t = 0; t < run_count; ++t) {
        runs[t].first_block = layout.blocks * t / run_count;
        runs[t].end_block = layout.blocks * (t + 1) / run_count;
    }
    ChecksumThreads helpers;
    size_t started = 0;
    try {
        for (; started + 1 < runs.size(); ++started) {
            RunSums* run = &runs[started];
            helpers.threads.emplace_back(
                [&layout, run, &helpers] { sum_run(layout, *run, helpers.stop); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: the runs left are summed here after the writing.
    }

    piece.resize(5 + kStoredBlockMax);
    for (uint64_t k = 0; k < layout.blocks; ++k) {
        const size_t size = build_stored_block(layout, k, piece.data());
        if (run_count == 0) {
            crc = crc32_update(crc, piece.data(), size);
            adler = adler32_update(adler, piece.data() + 5, size - 5);
        }
        if (!sink(piece.data(), size)) return false;
    }
    for (size_t t = started; t < runs.size(); ++t)
        sum_run(layout, runs[t], helpers.stop);
    helpers.join();
    for (const RunSums& run : runs) {
        crc = crc_join(crc, run.crc, run.stream_bytes);
        adler = adler_join(adler, run.adler, run.data_bytes);
    }

    piece.clear();
    append_be32(piece, adler);
    crc = crc32_update(crc, piece.data(), 4);
    append_be32(piece, ~crc);
    write_png_chunk(piece, "IEND", nullptr, 0);
    return sink(piece.data(), piece.size());
}

} // namespace

bool encode_png(int width, int height, const uint8_t* rgb, size_t rgb_size,
                std::vector<uint8_t>& out, int checksum_runs) {
    out.clear();
    if (!encodable(width, height, rgb_size)) return false;
    out.reserve(png_file_size(width, height));
    bool ok = encode_png_pieces(
        width, height, rgb, rgb_size,
        [&](const uint8_t* p, size_t n) {
            out.insert(out.end(), p, p + n);
            return true;
        },
        checksum_runs);
    if (!ok) out.clear();
    return ok;
}

namespace {

// A name for the new file beside `path`, unlikely to be taken: ".NAME.XXXXXX.tmp" in the same
// directory, so that the rename into place stays within one file system.
std::string temporary_beside(const std::string& path, unsigned attempt) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%06x.tmp",
                  static_cast<unsigned>((getpid() * 2654435761u) ^ (attempt * 40503u) ^
                                        static_cast<unsigned>(time(nullptr))) &
                      0xffffffu);
    return dir + "." + base + tag;
}

} // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               std::string& error) {
    error = "cannot write screenshot " + path;
    if (width <= 0 || height <= 0 || png_file_size(width, height) - 57 > kMaxChunkData ||
        rgb.size() < 3ull * width * height)
        return false;

    // The directories on the way may hold another user's links (a shared /tmp); the file
    // itself is never written through: a new file takes its place.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0) {
        const PathCheck check = check_path_links(path.substr(0, slash), true);
        if (!check.allowed) {
            error += ": " + check.refusal;
            return false;
        }
    }
    create_parent_dirs(path);
    // Only a regular file is replaced (or a link, which is replaced, not followed); a FIFO or
    // a device keeps what it is.
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode))
        return false;

    // The picture goes to a new file in the same directory, created here and nowhere else (no
    // link is followed), and is renamed into place once it is whole: a reader never sees half
    // a picture, a failed write (a full disk) keeps the old one, and another user's link or
    // hard link at the path is replaced instead of written through.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporary_beside(path, attempt);
        fd = open(temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = encode_png_pieces(
        width, height, rgb.data(), rgb.size(),
        [&](const uint8_t* p, size_t n) { return write_all(fd, p, n); }, -1);
    if (close(fd) != 0) ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0) {
        error.clear();
        return true;
    }
    unlink(temporary.c_str());
    return false;
}
