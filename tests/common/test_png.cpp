// PNG encoder: checksums against known answers and plain reference loops, the stored-block
// layout, file sizes, independent decoding, and the file writer's failures.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/png_writer.h"
#include "tests/support/test_png_decode.h"
#include "tests/support/temp_dir.h"

using testsupport::TempDir;

namespace {

const uint8_t* bytes(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

// The textbook loops, as slow and plain as possible.
uint32_t reference_crc32(const std::vector<uint8_t>& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        c ^= b;
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

uint32_t reference_adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t x : data) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Lengths that cross the encoder's internal boundaries (lane set-up, Adler blocks).
const size_t kLengths[] = {0,    1,    3,    15,   16,    17,    127,   128,    4095,      4096,
                           4097, 5551, 5552, 5553, 11104, 65535, 65536, 100003, 131072 + 5};

} // namespace

TEST(PngChecksums, KnownAnswers) {
    EXPECT_EQ(crc32(bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    EXPECT_EQ(adler32(bytes("Wikipedia"), 9), 0x11E60398u);
    EXPECT_EQ(adler32(nullptr, 0), 1u);

    std::vector<uint8_t> iend;
    write_png_chunk(iend, "IEND", nullptr, 0);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(iend, expected);
}

TEST(PngChecksums, MatchPlainLoopsOnRandomData) {
    for (size_t n : kLengths) {
        std::vector<uint8_t> data = random_bytes(n, static_cast<uint32_t>(n) + 1);
        EXPECT_EQ(crc32(data.data(), n), reference_crc32(data)) << "length " << n;
        EXPECT_EQ(adler32(data.data(), n), reference_adler32(data)) << "length " << n;
    }
    // All 0xFF: the largest sums Adler-32 has to keep below overflow between reductions.
    std::vector<uint8_t> ones(3 * 5552 + 77, 0xFF);
    EXPECT_EQ(adler32(ones.data(), ones.size()), reference_adler32(ones));
    EXPECT_EQ(crc32(ones.data(), ones.size()), reference_crc32(ones));
}

TEST(PngChecksums, AnySplitGivesTheSameResult) {
    const std::vector<uint8_t> data = random_bytes(300007, 42);
    const uint32_t whole_crc = crc32(data.data(), data.size());
    const uint32_t whole_adler = adler32(data.data(), data.size());
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        uint32_t crc = 0xFFFFFFFFu, adler = 1;
        size_t pos = 0;
        while (pos < data.size()) {
            // Pieces from empty up to well past the lane threshold.
            size_t piece = std::min<size_t>(data.size() - pos, rng() % (round % 2 ? 70000 : 300));
            crc = crc32_update(crc, data.data() + pos, piece);
            adler = adler32_update(adler, data.data() + pos, piece);
            pos += piece;
        }
        EXPECT_EQ(~crc, whole_crc) << "round " << round;
        EXPECT_EQ(adler, whole_adler) << "round " << round;
    }
}

TEST(PngEncoder, SizesAndStoredBlocks) {
    struct Case {
        int width, height;
        uint64_t file_size; // 0: only checked against the formula
        size_t blocks;
    };
    const Case cases[] = {
        {960, 680, 1959293, 30},
        {200, 150, 90223, 2},
        {1, 1, 0, 1},
        {428, 51, 0, 1},  // raw length exactly 65535
        {428, 102, 0, 2}, // exactly 2 x 65535
        {1456, 15, 0, 1}, // exactly 65535 again, with long rows
        {7, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const uint64_t raw = uint64_t(c.height) * (1 + 3 * uint64_t(c.width));
        const uint64_t formula = 8 + 25 + 12 + (2 + raw + 5 * ((raw + 65534) / 65535) + 4) + 12;
        EXPECT_EQ(png_file_size(c.width, c.height), formula);
        if (c.file_size) {
            EXPECT_EQ(formula, c.file_size);
        }

        std::vector<uint8_t> rgb = random_bytes(size_t(c.width) * c.height * 3, 99);
        std::vector<uint8_t> png;
        ASSERT_TRUE(encode_png(c.width, c.height, rgb.data(), rgb.size(), png));
        ASSERT_EQ(png.size(), formula);

        // Signature, IHDR at 8, IDAT at 33 holding the whole zlib stream.
        ASSERT_EQ(be32(&png[33]), formula - 8 - 25 - 12 - 12);
        ASSERT_EQ(memcmp(&png[37], "IDAT", 4), 0);
        const uint8_t* z = &png[41];
        EXPECT_EQ(z[0], 0x78);
        EXPECT_EQ(z[1], 0x01);
        EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
        size_t pos = 2, blocks = 0;
        uint64_t total = 0;
        std::vector<uint8_t> filtered;
        for (;;) {
            const uint8_t head = z[pos];
            const uint32_t len = z[pos + 1] | z[pos + 2] << 8;
            const uint32_t nlen = z[pos + 3] | z[pos + 4] << 8;
            ASSERT_EQ(head & ~1u, 0u) << "stored block type, no stray bits";
            ASSERT_EQ(len ^ 0xFFFFu, nlen);
            ASSERT_GT(len, 0u) << "no empty block";
            filtered.insert(filtered.end(), z + pos + 5, z + pos + 5 + len);
            total += len;
            pos += 5 + len;
            ++blocks;
            if (head & 1) break;
            ASSERT_EQ(len, 65535u) << "only the last block is short";
        }
        EXPECT_EQ(total, raw);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(be32(z + pos), reference_adler32(filtered));
        EXPECT_EQ(pos + 4, be32(&png[33]));
        // Each row is a 0 filter byte and the row's pixels.
        for (int y = 0; y < c.height; ++y) {
            const size_t row = size_t(y) * (1 + 3 * size_t(c.width));
            ASSERT_EQ(filtered[row], 0);
            ASSERT_EQ(memcmp(&filtered[row + 1], &rgb[size_t(y) * 3 * c.width], 3 * c.width), 0);
        }
    }
}

// The checksums of a large picture are cut into runs summed on several threads and joined;
// every way of cutting must give the bytes of the plain single pass, and those bytes must
// carry the textbook CRC-32 and Adler-32. Sizes sit on and around multiples of 65535 and the
// smallest pictures that are shared out.
TEST(PngEncoder, SharedChecksumsGiveTheSameBytes) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {
        {428, 51},  {428, 102}, {428, 153}, {428, 204}, // exactly 1 to 4 full blocks
        {428, 205}, {1456, 45},                         // 4 blocks and a bit; 3 exact
        {1, 16384}, {1, 81919},                         // a last block of 1 byte
        {200, 150}, {7, 3},     {960, 680},
    };
    const int run_counts[] = {1, 2, 3, 4, 5, 7, 64, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> rgb =
            random_bytes(size_t(c.width) * c.height * 3, uint32_t(c.width * 31 + c.height));
        std::vector<uint8_t> single;
        ASSERT_TRUE(encode_png(c.width, c.height, rgb.data(), rgb.size(), single, 0));

        // IDAT at 33: its CRC over type and data, and the zlib stream's Adler-32 at its end.
        const uint32_t idat_length = be32(&single[33]);
        const std::vector<uint8_t> idat(single.begin() + 37, single.begin() + 41 + idat_length);
        EXPECT_EQ(be32(&single[41 + idat_length]), reference_crc32(idat));
        std::vector<uint8_t> filtered;
        for (int y = 0; y < c.height; ++y) {
            filtered.push_back(0);
            filtered.insert(filtered.end(), rgb.begin() + size_t(y) * 3 * c.width,
                            rgb.begin() + size_t(y + 1) * 3 * c.width);
        }
        EXPECT_EQ(be32(&single[41 + idat_length - 4]), reference_adler32(filtered));

        for (int runs : run_counts) {
            std::vector<uint8_t> shared;
            ASSERT_TRUE(encode_png(c.width, c.height, rgb.data(), rgb.size(), shared, runs));
            EXPECT_TRUE(shared == single) << runs << " runs";
        }
    }
}

TEST(PngEncoder, RefusesImpossibleImages) {
    std::vector<uint8_t> rgb(30, 1), png{1, 2, 3};
    EXPECT_FALSE(encode_png(0, 10, rgb.data(), rgb.size(), png));
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(encode_png(10, -1, rgb.data(), rgb.size(), png));
    EXPECT_FALSE(encode_png(10, 2, rgb.data(), rgb.size(), png)) << "buffer too short";
    EXPECT_FALSE(encode_png(100000, 100000, rgb.data(), size_t(3) * 100000 * 100000, png))
        << "image data beyond one chunk";
    EXPECT_TRUE(encode_png(10, 1, rgb.data(), rgb.size(), png));
}

TEST(PngWriter, FilesDecodeWithIndependentReaders) {
    TempDir dir;
    struct Case {
        int width, height;
    };
    const Case cases[] = {{200, 150}, {1, 1}, {428, 102}, {37, 11}, {960, 680}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> rgb = random_bytes(size_t(c.width) * c.height * 3, 1234);
        const std::string path = dir.file("p" + std::to_string(c.width) + ".png");
        std::string error = "stale";
        ASSERT_TRUE(write_png(path, c.width, c.height, rgb, error));
        EXPECT_EQ(error, "");
        testpng::Decoded d = testpng::decode_with_python(path);
        ASSERT_TRUE(d.ok) << d.message;
        EXPECT_EQ(d.width, uint32_t(c.width));
        EXPECT_EQ(d.height, uint32_t(c.height));
        EXPECT_EQ(d.idat_chunks, 1);
        EXPECT_TRUE(d.rgb == rgb) << "python pixels differ";
        EXPECT_TRUE(testpng::decode_with_imagemagick(path) == rgb) << "ImageMagick pixels differ";
        std::vector<uint8_t> single;
        ASSERT_TRUE(encode_png(c.width, c.height, rgb.data(), rgb.size(), single, 0));
        const std::string written = testsupport::read_file(path);
        EXPECT_TRUE(written.size() == single.size() &&
                    memcmp(written.data(), single.data(), single.size()) == 0)
            << "file differs from the single-pass encoding";
    }
}

TEST(PngWriter, CreatesDirectoriesAndReplacesOldContent) {
    TempDir dir;
    const std::string path = dir.file("a/b/c/shot.png");
    std::vector<uint8_t> rgb = random_bytes(200 * 150 * 3, 5);
    std::string error;
    ASSERT_TRUE(write_png(path, 200, 150, rgb, error)) << error;
    // A bigger old file is truncated, not overwritten in part.
    dir.write("old.png", std::string(3000000, 'x'));
    ASSERT_TRUE(write_png(dir.file("old.png"), 200, 150, rgb, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(dir.file("old.png").c_str(), &st), 0);
    EXPECT_EQ(uint64_t(st.st_size), 90223u);
    EXPECT_EQ(testsupport::read_file(path), testsupport::read_file(dir.file("old.png")));
}

TEST(PngWriter, FailuresAreReported) {
    TempDir dir;
    dir.write("plain", "not a directory");
    mkdir(dir.file("adir").c_str(), 0755);
    const std::string paths[] = {
        dir.file("plain/shot.png"), // parent is a regular file
        dir.file("adir"),           // the path is a directory
        "/dev/full",                // a device, where every write would fail with ENOSPC
        "/dev/null",                // a device that would take anything
        dir.file("fifo"),           // a FIFO without a reader: opening it would block
        dir.file("read fifo"),      // a FIFO with a reader
    };
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.file("read fifo").c_str(), 0644), 0);
    const int reader = open(dir.file("read fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // One size summed as it is written, one whose checksum threads must be stopped.
    const int sizes[][2] = {{200, 150}, {960, 680}};
    for (const auto& size : sizes) {
        std::vector<uint8_t> rgb(size_t(size[0]) * size[1] * 3, 0x40);
        for (const std::string& path : paths) {
            std::string error;
            EXPECT_FALSE(write_png(path, size[0], size[1], rgb, error)) << path << " " << size[0];
            EXPECT_EQ(error, "cannot write screenshot " + path);
        }
    }
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0) << "/dev/full must never be removed";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing reached the FIFO";
    close(reader);
    ASSERT_EQ(stat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(testsupport::read_file(dir.file("plain")), "not a directory");
}

// A file system that fills up part way through the file: the failure is reported and the
// truncated file does not stay behind. Runs in a child with its own mount namespace.
TEST(PngWriter, FullFileSystemLeavesNoPartialFile) {
    TempDir dir;
    const std::string mount_point = dir.file("small");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
    const std::string path = mount_point + "/shot.png";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0) _exit(10);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(11);
        if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(12);
        std::vector<uint8_t> rgb(200 * 150 * 3, 0x7F); // 90223 bytes do not fit 64 KiB
        std::string error;
        if (write_png(path, 200, 150, rgb, error)) _exit(20);
        if (error != "cannot write screenshot " + path) _exit(21);
        if (access(path.c_str(), F_OK) == 0) _exit(22);
        // The same file system still takes a picture that fits.
        std::vector<uint8_t> small(50 * 50 * 3, 0x7F);
        if (!write_png(path, 50, 50, small, error)) _exit(23);
        // Full part way through a picture whose checksums are on other threads.
        std::vector<uint8_t> large(960 * 680 * 3, 0x7F);
        const std::string large_path = mount_point + "/large.png";
        if (write_png(large_path, 960, 680, large, error)) _exit(24);
        if (access(large_path.c_str(), F_OK) == 0) _exit(25);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10-12: namespace set-up, 20: reported success, 21: message, 22: partial file left, "
           "23: small file failed, 24-25: the same for a large picture";
}
