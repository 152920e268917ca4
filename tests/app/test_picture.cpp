// Every look of the window, flat and in every theme, at the example data and at a live watch,
// compared with reference pictures of the program (tests/app/pictures/, compressed PNGs) within
// 1 per channel. With SLUICEMON_WRITE_PICTURES set to a directory the pictures are written
// there instead of compared: scripts/pictures.sh regenerates the references that way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/theme.h"
#include "tests/app/app_session.h"
#include "tests/support/test_png_decode.h"
#include "tests/support/temp_dir.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Counters that do not change: one interface with drops, one qdisc line, one softnet line.
void fill_fixture(FixtureNet& net) {
    net.add_interface("fx0");
    net.set("fx0", "statistics/rx_dropped", 7);
    net.set("fx0", "statistics/tx_dropped", 2);
    net.add_interface("fx1");
    net.set_tc("echo 'qdisc pfifo_fast 0: dev fx0 root refcnt 2 bands 3'\n"
               "echo ' Sent 1000 bytes 10 pkt (dropped 3, overlimits 0 requeues 0)'\n"
               "echo ' backlog 1200b 2p requeues 0'");
    net.set_softnet("00001000 00000004 00000009 00000000 00000000 00000000 00000000 00000000 "
                    "00000000 00000000 00000000 00000000 00000000 00000000 00000000\n");
}

// A live watch labels its samples with the time of day: the graph's label strip, below the
// axis ticks and right of the y labels, is painted over, row by row, in the colour at its left
// end, so that the picture is the same at any hour.
void blank_clock_labels(WindowImage& image) {
    constexpr int kFromX = 72, kToX = 936, kFromY = 269, kToY = 285;
    for (int y = kFromY; y < kToY && y < image.height; ++y) {
        const uint32_t fill = image.at(kFromX, y);
        for (int x = kFromX; x < kToX && x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = fill;
    }
}

// The window once it has settled: after the example run, or at the third sample of a live
// watch (taken again when a fourth sample came while the picture settled), its clock labels
// blanked.
WindowImage take_picture(const std::string& theme, bool example) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        FixtureNet net;
        fill_fixture(net);
        SessionSetup setup;
        setup.net = &net;
        if (theme != "flat") setup.args = {"--theme", theme};
        AppSession s(setup);
        if (!s.ok()) return {};
        if (example) {
            if (!s.show_example()) return {};
            s.park_pointer();
            return s.settled();
        }
        s.park_pointer();
        if (!s.wait_for_out(kReportHeader, 3)) return {};
        WindowImage image = s.settled(150ms);
        blank_clock_labels(image);
        if (s.count_out(kReportHeader) == 3) return image;
    }
    return {};
}

std::string picture_name(const std::string& theme, bool example) {
    return theme + (example ? "-example" : "-live") + ".png";
}

// Writes the picture as a compressed PNG through ImageMagick; false when that fails.
bool write_picture(const WindowImage& image, const std::string& path) {
    TempDir dir;
    const std::string raw = dir.file("picture.rgb");
    {
        std::ofstream out(raw, std::ios::binary);
        for (uint32_t p : image.pixels) {
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                                 static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    ProcessResult r = run({"/usr/bin/convert", "-size", size, "-depth", "8", "rgb:" + raw,
                           "-define", "png:compression-level=9", path},
                          {}, 60s);
    return r.status == 0;
}

// "" when every channel of every pixel is within 1, else how many pixels differ more and the
// first of them.
std::string beyond_one(const WindowImage& image, const std::vector<uint8_t>& reference) {
    if (reference.size() != image.pixels.size() * 3) return "the reference has another size";
    long count = 0;
    std::string first;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        const int got[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                            static_cast<int>(p & 0xFF)};
        bool off = false;
        for (int c = 0; c < 3; ++c)
            off = off || std::abs(got[c] - reference[3 * i + c]) > 1;
        if (!off) continue;
        if (count++ == 0) {
            char text[96];
            std::snprintf(text, sizeof text, "first at (%zu, %zu): %06x against %02x%02x%02x",
                          i % image.width, i / image.width, p, reference[3 * i],
                          reference[3 * i + 1], reference[3 * i + 2]);
            first = text;
        }
    }
    return count ? std::to_string(count) + " pixels differ by more than 1; " + first : "";
}

} // namespace

TEST(Picture, EveryThemeAndTheFlatLookMatchTheirReferences) {
    std::vector<std::string> themes = {"flat"};
    for (const Theme& t : theme_catalogue)
        themes.emplace_back(t.name);
    const char* write_dir = std::getenv("SLUICEMON_WRITE_PICTURES");
    for (const std::string& theme : themes) {
        for (bool example : {true, false}) {
            const std::string name = picture_name(theme, example);
            SCOPED_TRACE(name);
            const WindowImage image = take_picture(theme, example);
            ASSERT_FALSE(image.empty());
            if (write_dir) {
                EXPECT_TRUE(write_picture(image, std::string(write_dir) + "/" + name));
                continue;
            }
            const std::vector<uint8_t> reference =
                testpng::decode_with_imagemagick(std::string(SLUICEMON_PICTURES) + "/" + name);
            ASSERT_FALSE(reference.empty());
            EXPECT_EQ(beyond_one(image, reference), "");
        }
    }
}
