// The colour cache on real servers: one request per distinct colour, per-screen entries,
// failed allocations on a full colormap, and the FENNEL_NO_CACHE switch read once per process.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "draw/cache_switch.h"
#include "draw/color_cache.h"
#include "draw/fonts.h"
#include "tests/support/x_canvas.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

using drawtest::requests_since;

TEST(ColorCache, SameTripleTwiceCostsOneRequest) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(caches_disabled());
    const std::size_t entries = color_cache_size();
    unsigned long before = XNextRequest(d);
    const unsigned long first = alloc_color(d, 0, 12, 34, 56);
    EXPECT_EQ(requests_since(d, before), 1u);
    before = XNextRequest(d);
    const unsigned long second = alloc_color(d, 0, Rgb{12, 34, 56});
    EXPECT_EQ(requests_since(d, before), 0u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, 0x0C2238u); // TrueColor: the 8-bit components themselves
    EXPECT_EQ(color_cache_size(), entries + 1);
}

TEST(ColorCache, OutOfRangeComponentsKeyOnTheirLowEightBits) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    const unsigned long odd = alloc_color(d, 0, 266, -1, 511);
    const unsigned long before = XNextRequest(d);
    const unsigned long plain = alloc_color(d, 0, 10, 255, 255);
    EXPECT_EQ(requests_since(d, before), 0u); // same key
    EXPECT_EQ(odd, plain);
    EXPECT_EQ(odd, 0x0AFFFFu); // and the XColor held the same cut values
}

TEST(ColorCache, TwoScreensTwoEntries) {
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x24", "-screen", "1", "320x200x24"});
    ASSERT_TRUE(xvfb.ok());
    Display* d = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(ScreenCount(d), 2);
    const std::size_t entries = color_cache_size();
    const unsigned long before = XNextRequest(d);
    alloc_color(d, 0, 1, 2, 3);
    alloc_color(d, 1, 1, 2, 3);
    alloc_color(d, 0, 1, 2, 3);
    alloc_color(d, 1, 1, 2, 3);
    EXPECT_EQ(requests_since(d, before), 2u);
    EXPECT_EQ(color_cache_size(), entries + 2);
}

TEST(ColorCache, EachConnectionHasItsOwnEntries) {
    // A pixel belongs to one server's colormap: a second connection asks its own server.
    Display* shared = drawtest::shared_display();
    ASSERT_NE(shared, nullptr);
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x24"});
    ASSERT_TRUE(xvfb.ok());
    Display* other = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(other, nullptr);
    alloc_color(shared, 0, 7, 8, 9);
    const std::size_t entries = color_cache_size();
    unsigned long before = XNextRequest(other);
    EXPECT_EQ(alloc_color(other, 0, 7, 8, 9), 0x070809u);
    EXPECT_EQ(requests_since(other, before), 1u);
    EXPECT_EQ(color_cache_size(), entries + 1);
    before = XNextRequest(other);
    alloc_color(other, 0, 7, 8, 9);
    EXPECT_EQ(requests_since(other, before), 0u);
}

TEST(ColorCache, FullColormapGivesBlackAndCachesNothing) {
    // An 8-bit PseudoColor default colormap runs out of cells after a few hundred colours.
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x8"});
    ASSERT_TRUE(xvfb.ok());
    Display* d = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DefaultVisual(d, 0)->c_class, PseudoColor);
    const unsigned long black = BlackPixel(d, 0);
    int failed_at = -1;
    std::size_t entries_at_failure = 0;
    for (int i = 0; i < 400 && failed_at < 0; ++i) {
        const std::size_t entries = color_cache_size();
        const unsigned long pixel = alloc_color(d, 0, i % 20 * 13, i / 20 * 13, 77);
        if (color_cache_size() == entries) {
            failed_at = i;
            entries_at_failure = entries;
            EXPECT_EQ(pixel, black);
        }
    }
    ASSERT_GE(failed_at, 0) << "the colormap never filled up";
    const int i = failed_at;
    const unsigned long before = XNextRequest(d);
    EXPECT_EQ(alloc_color(d, 0, i % 20 * 13, i / 20 * 13, 77), black);
    EXPECT_EQ(requests_since(d, before), 1u); // asked again, nothing was stored
    EXPECT_EQ(color_cache_size(), entries_at_failure);
}

// Run only as a child of CacheSwitch.ValuesOfFennelNoCache, with DISPLAY and FENNEL_NO_CACHE
// chosen by the parent. Prints the requests (or XTextWidth calls) of a repeated colour, font
// and text width, then the same after the variable has been changed in the running process.
TEST(CacheSwitchChild, DISABLED_ReportRepeatCosts) {
    const char* name = std::getenv("DISPLAY");
    ASSERT_NE(name, nullptr);
    Display* d = drawtest::open_kept_display(name);
    ASSERT_NE(d, nullptr);
    auto report = [d](const char* label, int shade) {
        alloc_color(d, 0, shade, 1, 2);
        unsigned long before = XNextRequest(d);
        alloc_color(d, 0, shade, 1, 2);
        const unsigned long colour = requests_since(d, before);
        const std::string font_name = shade == 10 ? "fixed" : "6x13";
        XFontStruct* font = load_font_cached(d, font_name);
        before = XNextRequest(d);
        XFontStruct* again = load_font_cached(d, font_name);
        const unsigned long fonts = requests_since(d, before);
        const std::string text = "width " + std::to_string(shade);
        text_width(font, text);
        const unsigned long calls = drawtest::text_width_calls();
        text_width(font, text);
        std::printf("%s colour=%lu font=%lu width=%lu\n", label, colour, fonts > 0 ? 1ul : 0ul,
                    drawtest::text_width_calls() - calls);
        // Uncached loads are the caller's to free; cached ones live as long as the display.
        if (again != font) {
            XFreeFont(d, again);
            XFreeFont(d, font);
        }
    };
    report("first", 10);
    // The switch has been read; changing the variable now must not change the answer.
    if (no_cache_value_disables(std::getenv("FENNEL_NO_CACHE")))
        unsetenv("FENNEL_NO_CACHE");
    else
        setenv("FENNEL_NO_CACHE", "1", 1);
    report("later", 20);
}

// Run only as a child of CacheSwitch.ReadAtFirstUseNotAtStart, started without
// FENNEL_NO_CACHE: the variable set before the first cache operation is the one that counts.
TEST(CacheSwitchChild, DISABLED_SetBeforeFirstUse) {
    setenv("FENNEL_NO_CACHE", "on", 1);
    EXPECT_TRUE(caches_disabled());
    unsetenv("FENNEL_NO_CACHE");
    EXPECT_TRUE(caches_disabled());
}

namespace {

std::string self_path() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::string();
    return std::string(self, static_cast<std::size_t>(n));
}

} // namespace

TEST(CacheSwitch, ReadAtFirstUseNotAtStart) {
    const std::string self = self_path();
    ASSERT_FALSE(self.empty());
    testsupport::ProcessResult r =
        testsupport::run({self, "--gtest_also_run_disabled_tests",
                          "--gtest_filter=CacheSwitchChild.DISABLED_SetBeforeFirstUse"},
                         {{"FENNEL_NO_CACHE", std::nullopt}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(CacheSwitch, ValuesOfFennelNoCache) {
    testsupport::Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    const std::string self = self_path();
    ASSERT_FALSE(self.empty());
    struct Case {
        std::optional<std::string> value;
        bool disabled;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false}, {"", false},     {"1", true},  {"on", true},
        {"ON", false},         {"true", false}, {"0", false}, {"off", false},
    };
    for (const Case& c : cases) {
        const std::string shown = c.value ? "\"" + *c.value + "\"" : "unset";
        testsupport::ProcessResult r =
            testsupport::run({self, "--gtest_also_run_disabled_tests",
                              "--gtest_filter=CacheSwitchChild.DISABLED_ReportRepeatCosts"},
                             {{"DISPLAY", xvfb.display()}, {"FENNEL_NO_CACHE", c.value}});
        ASSERT_EQ(r.status, 0) << shown << "\n" << r.out << r.err;
        const std::string cost = c.disabled ? "colour=1 font=1 width=1" : "colour=0 font=0 width=0";
        EXPECT_NE(r.out.find("first " + cost + "\n"), std::string::npos) << shown << "\n" << r.out;
        EXPECT_NE(r.out.find("later " + cost + "\n"), std::string::npos) << shown << "\n" << r.out;
    }
}
