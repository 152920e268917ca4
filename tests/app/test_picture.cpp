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

#include "app/layout.h"
#include "app/table_columns.h"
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
    // The strip below the plot of the layout at 96 dpi, from 4 left of the plot (56 in, the
    // y labels' least band) to the frame: the graph's bottom margin (a line and 7) and the
    // plot's 6 below it. The y labels left of the plot stay in the comparison.
    const Area g =
        layout_window(image.width, image.height, {7, 13, 1.0}, table_column_needs()).graph;
    const int from_x = g.x + 56 - 4, to_x = g.x + g.w - 2;
    const int from_y = g.y + g.h - (13 + 7 + 6) + 1, to_y = g.y + g.h - 2;
    for (int y = from_y; y < to_y && y < image.height; ++y) {
        const uint32_t fill = image.at(from_x, y);
        for (int x = from_x; x < to_x && x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = fill;
    }
}

// The window once it has settled: after the example run, or at the third sample of a live
// watch (taken again when a fourth sample came while the picture settled), its clock labels
// blanked.
WindowImage take_picture(const std::string& theme, bool example, bool high_dpi = false) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        FixtureNet net;
        fill_fixture(net);
        SessionSetup setup;
        setup.net = &net;
        if (high_dpi) setup.screen = {"-screen", "0", "3840x2160x24", "-dpi", "192"};
        if (theme != "flat") setup.args = {"--theme", theme};
        AppSession s(setup);
        if (!s.ok()) return {};
        if (example && high_dpi) {
            // The 12x24 font's layout of the 1920 x 1360 window the screen gives.
            std::vector<ColumnNeed> needs = table_column_needs();
            const Area button = layout_window(1920, 1360, {12, 24, 2.0}, needs).example;
            if (!s.click(button.x + button.w / 2, button.y + button.h / 2) ||
                !s.wait_for_out(kExampleDone))
                return {};
            s.park_pointer();
            return s.settled();
        }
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

std::string picture_name(const std::string& theme, bool example, bool high_dpi = false) {
    return theme + (example ? "-example" : "-live") + (high_dpi ? "-192dpi" : "") + ".png";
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
    struct Shot {
        std::string theme;
        bool example;
        bool high_dpi;
    };
    std::vector<Shot> shots;
    for (const std::string& theme : themes)
        for (bool example : {true, false})
            shots.push_back({theme, example, false});
    // On a 192 dpi screen, flat and themed: everything drawn twice as large.
    shots.push_back({"flat", true, true});
    shots.push_back({"github-dark", true, true});
    for (const Shot& shot : shots) {
        {
            const std::string name = picture_name(shot.theme, shot.example, shot.high_dpi);
            SCOPED_TRACE(name);
            const WindowImage image = take_picture(shot.theme, shot.example, shot.high_dpi);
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
