// Times write_png on a 960x680 capture against libpng (no compression, no filtering) and
// prints the ratio; both write the same pixels to files in the same directory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "common/png_writer.h"

namespace {

// Builds one synthetic RGB picture, times writing it through write_png and through three libpng
// setups, and prints the medians with the ratio to the fastest libpng one. One checked write per
// encoder comes first, so an unwritable directory ends the run before any timing; the timed calls
// drop their results. The encodes to memory are timed separately and stay out of the ratio.
constexpr int kWidth = 960;
constexpr int kHeight = 680;
// Odd, so the median is one measured time: index 41 / 2 = 20 has twenty times on either side.
constexpr int kRounds = 41;

// A window-like picture: flat panels, a text-like band of noise, a gradient.
std::vector<uint8_t> make_pixels() {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    // The fixed seed gives the same noise on every run, which keeps the input bytes comparable
    // between runs.
    std::mt19937 rng(2024);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            if (y < 200) {
                p[0] = p[1] = p[2] = 0xF0;
            } else if (y < 420) {
                uint8_t v = static_cast<uint8_t>(rng());
                p[0] = v;
                p[1] = v;
                p[2] = static_cast<uint8_t>(v / 2);
            } else {
                // Stays within a byte: the last column gives 959 * 255 / 960 = 254.
                p[0] = static_cast<uint8_t>(x * 255 / kWidth);
                p[1] = static_cast<uint8_t>(y * 255 / kHeight);
                p[2] = 0x80;
            }
        }
    }
    return rgb;
}

// `in_place`: overwrite the old file and cut it to length afterwards, as write_png does,
// instead of truncating it on opening.
FILE* open_output(const std::string& path, bool in_place) {
    if (!in_place) return fopen(path.c_str(), "wb");
    // Without O_TRUNC the old bytes stay until overwritten, and fdopen does not truncate either,
    // even with "wb"; write_libpng cuts off any leftover tail.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return fd >= 0 ? fdopen(fd, "wb") : nullptr;
}

bool write_libpng(const std::string& path, const std::vector<uint8_t>& rgb, size_t buffer,
                  bool in_place = false) {
    // Set before setjmp and const, so its value is still defined when an error jumps back and the
    // file has to be closed.
    FILE* const f = open_output(path, in_place);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below lands here with a nonzero value, and both structs and the
    // file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 0);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    // This buffer sets the IDAT chunk size: the 1,959,080 bytes of rows and filter bytes need
    // about 240 chunks at 8 KiB, but two at 1 MiB.
    png_set_compression_buffer_size(png, buffer);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, &rgb[size_t(y) * kWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The flush puts all bytes in the file before it is cut at the stream position, which is the
    // length just written.
    if (in_place && (fflush(f) != 0 || ftruncate(fileno(f), ftell(f)) != 0)) {
        fclose(f);
        return false;
    }
    // Buffered bytes may reach the file only here, so a failed close counts as a failed write.
    return fclose(f) == 0;
}

// Median wall time of `kRounds` calls, in milliseconds.
double median_ms(const std::function<void()>& call) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        call();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string ours_path = dir + "/bench_png_ours.png";
    const std::string theirs_path = dir + "/bench_png_libpng.png";
    const std::vector<uint8_t> rgb = make_pixels();

    std::string error;
    if (!write_png(ours_path, kWidth, kHeight, rgb, error) ||
        !write_libpng(theirs_path, rgb, 8192)) {
        fprintf(stderr, "bench_png: cannot write into %s\n", dir.c_str());
        return 1;
    }

    // Interleaved warm-up so that neither side pays for first-touch page faults alone.
    double ours = 0, libpng_8k = 0, libpng_1m = 0, libpng_in_place = 0;
    // The second pass overwrites the first pass's medians, so only its numbers are printed.
    for (int pass = 0; pass < 2; ++pass) {
        ours = median_ms([&] { write_png(ours_path, kWidth, kHeight, rgb, error); });
        libpng_8k = median_ms([&] { write_libpng(theirs_path, rgb, 8192); });
        libpng_1m = median_ms([&] { write_libpng(theirs_path, rgb, 1 << 20); });
        libpng_in_place = median_ms([&] { write_libpng(theirs_path, rgb, 1 << 20, true); });
    }
    std::vector<uint8_t> memory;
    const double encode_only =
        median_ms([&] { encode_png(kWidth, kHeight, rgb.data(), rgb.size(), memory); });
    // The same with every checksum on the calling thread: what the helper threads save.
    const double encode_single =
        median_ms([&] { encode_png(kWidth, kHeight, rgb.data(), rgb.size(), memory, 0); });
    // The fastest setup is the yardstick: 2 ms against 5, 4 and 3 ms prints 0.67.
    const double baseline = std::min({libpng_8k, libpng_1m, libpng_in_place});

    printf("960x680 RGB capture, median of %d writes into %s\n", kRounds, dir.c_str());
    printf("  write_png (ours)                        %8.3f ms\n", ours);
    printf("  libpng level 0, filter none, 8 KiB IDAT %8.3f ms\n", libpng_8k);
    printf("  libpng level 0, filter none, 1 MiB IDAT %8.3f ms\n", libpng_1m);
    printf("  libpng as above, overwritten in place   %8.3f ms\n", libpng_in_place);
    printf("  encode_png to memory (ours, no file)    %8.3f ms\n", encode_only);
    printf("  encode_png to memory, one thread        %8.3f ms\n", encode_single);
    printf("ratio ours / fastest libpng: %.2f (below 1 is faster)\n", ours / baseline);
    unlink(ours_path.c_str());
    unlink(theirs_path.c_str());
    return 0;
}
