// Fonts and text on real servers: style registration and its fallbacks, the failure message,
// the font cache and the text-width cache with its wholesale emptying.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "draw/cache_switch.h"
#include "draw/fonts.h"
#include "tests/support/x_canvas.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

using drawtest::requests_since;

namespace {

// Drives style registration, font loading and text measuring against live X servers, checking both
// the results and what they cost. Tests that only load fonts or measure text share one connection,
// while those that need a different font path or a second server start their own Xvfb. The font
// and width caches outlive a single test, so cost checks compare counters before and after a call
// and rely on which names and texts the process has already used. Styles live in a registry built
// afresh by each test that registers one.
const char* const kProgramFont = "-misc-fixed-medium-r-normal--13-*";

FontRegistry registry_on(Display* d) {
    FontRegistry registry;
    registry.display = d;
    registry.screen = DefaultScreen(d);
    return registry;
}

// Adds a style with the colours of the program's "dark" style and `font_name`, returning what
// add_style printed on standard output.
std::string add_dark_style(FontRegistry& registry, const std::string& name,
                           const std::string& font_name) {
    // Capturing has to start before add_style runs, because the failure message goes to standard
    // output. An empty result means that nothing was printed.
    testing::internal::CaptureStdout();
    registry.add_style(name, {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240}, 6, 1,
                       font_name);
    return testing::internal::GetCapturedStdout();
}

// Points the server's font path at a directory holding only what `fonts_dir` and `fonts_alias`
// list (font files are copied from the installed misc fonts).
void set_font_path(Display* d, const testsupport::TempDir& dir, const std::string& font_file,
                   const std::string& fonts_dir, const std::string& fonts_alias) {
    // The font path belongs to the whole server, so callers pass a server of their own and leave
    // the shared one alone. An empty `font_file` skips the copy, which leaves a directory without
    // fonts.
    if (!font_file.empty()) {
        std::ifstream in("/usr/share/fonts/X11/misc/" + font_file, std::ios::binary);
        std::ofstream out(dir.file(font_file), std::ios::binary);
        // Both streams close at the end of this block, so the copy is flushed to disk before the
        // server is told to read the directory.
        out << in.rdbuf();
    }
    dir.write("fonts.dir", fonts_dir);
    if (!fonts_alias.empty()) dir.write("fonts.alias", fonts_alias);
    // XSetFontPath takes non-const char pointers, hence a local string that stays alive across the
    // call.
    std::string path = dir.path();
    char* paths[] = {path.data()};
    XSetFontPath(d, paths, 1);
    // Xlib buffers the path change and it has no reply. Waiting here brings out an error about a
    // bad path now instead of during a later font call.
    XSync(d, False);
}

} // namespace

TEST(AddStyle, RegistersColoursMetricsAndTheProgramFont) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    FontRegistry registry = registry_on(d);
    EXPECT_EQ(add_dark_style(registry, "dark", kProgramFont), "");
    ASSERT_EQ(registry.styles.size(), 1u);
    const Style& s = registry.styles[0];
    EXPECT_EQ(s.name, "dark");
    EXPECT_EQ(s.fill_pixel, drawtest::pixel_of({45, 45, 48}));
    EXPECT_EQ(s.active_pixel, drawtest::pixel_of({20, 20, 22}));
    EXPECT_EQ(s.border_pixel, drawtest::pixel_of({200, 200, 200}));
    EXPECT_EQ(s.text_pixel, drawtest::pixel_of({240, 240, 240}));
    EXPECT_EQ(s.fill_rgb, (Rgb{45, 45, 48}));
    EXPECT_EQ(s.active_rgb, (Rgb{20, 20, 22}));
    EXPECT_EQ(s.border_rgb, (Rgb{200, 200, 200}));
    EXPECT_EQ(s.text_rgb, (Rgb{240, 240, 240}));
    EXPECT_TRUE(s.rounded);
    // The 6 and 1 passed by add_dark_style arrive as radius and line width; `rounded` is set
    // without an argument for it.
    EXPECT_EQ(s.radius, 6);
    EXPECT_EQ(s.line_width, 1);
    ASSERT_NE(s.font, nullptr);
    EXPECT_EQ(s.font->ascent, 11);
    EXPECT_EQ(s.font->descent, 2);
    EXPECT_EQ(font_height(s), 13);
    // Seven characters at 7 pixels each.
    EXPECT_EQ(text_width(s.font, "Refresh"), 49);
    // The same name from the cache: the very same font structure.
    EXPECT_EQ(load_font_cached(d, kProgramFont), s.font);
}

TEST(AddStyle, EmptyFontNameGoesStraightToFixed) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    FontRegistry registry = registry_on(d);
    EXPECT_EQ(add_dark_style(registry, "plain", ""), "");
    ASSERT_EQ(registry.styles.size(), 1u);
    // Comparing pointers, not metrics, shows that the style holds the cached structure itself.
    EXPECT_EQ(registry.styles[0].font, load_font_cached(d, "fixed"));
    EXPECT_EQ(text_width(registry.styles[0].font, "abc"), 18); // "fixed" is 6 pixels wide
}

TEST(AddStyle, BuiltInFontsFallBackToFixed) {
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x24", "-fp", "built-ins"});
    ASSERT_TRUE(xvfb.ok());
    Display* d = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(d, nullptr);
    // Asks the server directly, past the cache, to confirm that the requested font is absent and
    // the fallback is really exercised.
    EXPECT_EQ(XLoadQueryFont(d, kProgramFont), nullptr);
    FontRegistry registry = registry_on(d);
    EXPECT_EQ(add_dark_style(registry, "default", kProgramFont), "");
    ASSERT_EQ(registry.styles.size(), 1u);
    // Without this check, two failed loads would compare equal as null below.
    ASSERT_NE(registry.styles[0].font, nullptr);
    EXPECT_EQ(registry.styles[0].font, load_font_cached(d, "fixed"));
}

TEST(AddStyle, FallsBackToHelveticaWhenFixedIsMissing) {
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x24"});
    ASSERT_TRUE(xvfb.ok());
    Display* d = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(d, nullptr);
    testsupport::TempDir dir;
    const std::string xlfd = "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1";
    // The directory lists one font file under its full name, and the alias makes "helvetica"
    // resolve to that same font. "fixed" is left undefined.
    set_font_path(d, dir, "7x13-ISO8859-1.pcf.gz", "1\n7x13-ISO8859-1.pcf.gz " + xlfd + "\n",
                  "helvetica " + xlfd + "\n");
    ASSERT_EQ(XLoadQueryFont(d, "fixed"), nullptr);
    FontRegistry registry = registry_on(d);
    EXPECT_EQ(add_dark_style(registry, "default", "-bogus-font-*"), "");
    ASSERT_EQ(registry.styles.size(), 1u);
    ASSERT_NE(registry.styles[0].font, nullptr);
    EXPECT_EQ(registry.styles[0].font, load_font_cached(d, "helvetica"));
    // The aliased font is 7 pixels wide, so three characters give 21.
    EXPECT_EQ(text_width(registry.styles[0].font, "abc"), 21);
}

TEST(AddStyle, NoFontAtAllPrintsOncePerStyleAndAddsNothing) {
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x24"});
    ASSERT_TRUE(xvfb.ok());
    Display* d = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(d, nullptr);
    testsupport::TempDir dir;
    set_font_path(d, dir, "", "0\n", "");
    ASSERT_EQ(XLoadQueryFont(d, "fixed"), nullptr);
    FontRegistry registry = registry_on(d);
    EXPECT_EQ(add_dark_style(registry, "default", kProgramFont),
              "Failed to load any font (tried: -misc-fixed-medium-r-normal--13-*, fixed, "
              "helvetica)\n");
    // An empty name is left out of the list of tried fonts. The earlier failure does not silence
    // this one.
    EXPECT_EQ(add_dark_style(registry, "dark", ""),
              "Failed to load any font (tried: fixed, helvetica)\n");
    EXPECT_TRUE(registry.styles.empty());
    // With no style registered there is no default to fall back on, so the lookup yields a blank
    // style with a null font.
    const Style blank = find_style(registry, "dark");
    EXPECT_EQ(blank.font, nullptr);
    EXPECT_EQ(blank.name, "");
    EXPECT_FALSE(blank.rounded);
}

TEST(FontCache, HitsCostNoRequestsAndFailuresAreNotStored) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    // The zero-request checks below hold only while caching is on.
    ASSERT_FALSE(caches_disabled());
    unsigned long before = XNextRequest(d);
    // An empty name is answered with null without asking the server.
    EXPECT_EQ(load_font_cached(d, ""), nullptr);
    EXPECT_EQ(requests_since(d, before), 0u);

    XFontStruct* font = load_font_cached(d, "7x13");
    ASSERT_NE(font, nullptr);
    before = XNextRequest(d);
    EXPECT_EQ(load_font_cached(d, "7x13"), font);
    EXPECT_EQ(requests_since(d, before), 0u);

    EXPECT_EQ(load_font_cached(d, "-no-such-font-*"), nullptr);
    before = XNextRequest(d);
    EXPECT_EQ(load_font_cached(d, "-no-such-font-*"), nullptr);
    // Only the presence of requests matters here, not how many Xlib needs for one lookup.
    EXPECT_GT(requests_since(d, before), 0u); // asked again
}

TEST(FontCache, EachConnectionLoadsItsOwnFont) {
    // A font is a resource of one server: the same name on another connection is loaded there.
    Display* shared = drawtest::shared_display();
    ASSERT_NE(shared, nullptr);
    testsupport::Xvfb xvfb({"-screen", "0", "320x200x24"});
    ASSERT_TRUE(xvfb.ok());
    Display* other = drawtest::open_kept_display(xvfb.display());
    ASSERT_NE(other, nullptr);
    XFontStruct* first = load_font_cached(shared, "fixed");
    ASSERT_NE(first, nullptr);
    // Request numbers are counted per connection, so the baseline comes from `other`.
    const unsigned long before = XNextRequest(other);
    XFontStruct* second = load_font_cached(other, "fixed");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_GT(requests_since(other, before), 0u);
    // Both entries coexist: loading on one connection did not displace the other's font.
    EXPECT_EQ(load_font_cached(other, "fixed"), second);
    EXPECT_EQ(load_font_cached(shared, "fixed"), first);
}

TEST(TextWidthCache, RepeatedMeasureIsAnsweredFromTheCachePerFont) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(caches_disabled());
    XFontStruct* narrow = load_font_cached(d, "fixed");
    XFontStruct* wide = load_font_cached(d, kProgramFont);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    const unsigned long calls = drawtest::text_width_calls();
    EXPECT_EQ(text_width(narrow, "Show example data"), 102);
    EXPECT_EQ(text_width(wide, "Show example data"), 119); // the font id is part of the key
    // The exact count needs this text to be unmeasured so far with either font. Its 17 characters
    // give 17 x 6 = 102 and 17 x 7 = 119.
    EXPECT_EQ(drawtest::text_width_calls(), calls + 2);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(text_width(narrow, "Show example data"), 102);
        EXPECT_EQ(text_width(wide, "Show example data"), 119);
    }
    EXPECT_EQ(drawtest::text_width_calls(), calls + 2);
    // Texts with the same bytes up to a NUL are distinct keys.
    EXPECT_EQ(text_width(wide, std::string("ab\0cd", 5)), 35);
    // A key cut at the NUL would return the 35 stored for the five-byte text instead of 2 x 7 =
    // 14.
    EXPECT_EQ(text_width(wide, "ab"), 14);
}

TEST(TextWidthCache, EmptiedWholesalePastItsLimit) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    XFontStruct* font = load_font_cached(d, "fixed");
    ASSERT_NE(font, nullptr);
    text_width(font, "kept?");
    int i = 0;
    // Each filler text is new and adds one entry. A miss at exactly the limit still stores, so the
    // size can reach the limit plus one without emptying.
    while (text_width_cache_size() < kTextWidthCacheLimit + 1) {
        text_width(font, "filler " + std::to_string(i++));
        // Ends the loop if the cache never grows, as when caching is switched off.
        ASSERT_LT(i, 20000);
    }
    // The entry past the limit was stored; everything measured so far is still answered from
    // memory.
    unsigned long calls = drawtest::text_width_calls();
    text_width(font, "kept?");
    EXPECT_EQ(drawtest::text_width_calls(), calls);
    // The next miss empties the cache before storing its own width.
    EXPECT_EQ(text_width(font, "one too many"), 72);
    // Only "one too many" is left, at 12 x 6 = 72 pixels.
    EXPECT_EQ(text_width_cache_size(), 1u);
    calls = drawtest::text_width_calls();
    EXPECT_EQ(text_width(font, "kept?"), 30);
    EXPECT_EQ(drawtest::text_width_calls(), calls + 1); // measured afresh
    EXPECT_EQ(text_width_cache_size(), 2u);
}

TEST(FitTextWithFont, ShortensLabelsWithTheRealFont) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    Style style;
    style.font = load_font_cached(d, kProgramFont);
    ASSERT_NE(style.font, nullptr);
    EXPECT_EQ(fit_text(style, "Show example data", 119), "Show example data");
    // "..." takes 21 of the 118 pixels, leaving 97. Thirteen characters need 91 and fourteen need
    // 98, so the cut falls just after the space.
    EXPECT_EQ(fit_text(style, "Show example data", 118), "Show example ...");
    // The 6 pixels left beside "..." cannot hold a 7-pixel character.
    EXPECT_EQ(fit_text(style, "Show example data", 27), "...");
    // Narrower than the 21-pixel "...", so the result is a bare prefix of two characters, 14
    // pixels wide.
    EXPECT_EQ(fit_text(style, "Show example data", 20), "Sh");
}
