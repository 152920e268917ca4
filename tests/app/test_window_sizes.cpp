// The real window at the sizes a user gives it and on a 192 dpi screen, read from its own
// screenshot: every control and the summary line drawn whole inside the window where the
// layout puts them, and text twice as tall in pixels at 192 dpi as at 96.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/layout.h"
#include "app/table_columns.h"
#include "tests/app/app_session.h"
#include "tests/support/test_png_decode.h"
#include "tests/support/temp_dir.h"

using namespace testsupport;
using namespace testsupport::places;

namespace {

constexpr uint32_t kInk = 0x141414; // the text of the plain look

std::vector<ColumnNeed> needs() {
    return table_column_needs();
}

// The window's screenshot, taken by the program itself and read back.
WindowImage screenshot(const std::vector<std::string>& args, const std::vector<std::string>& screen,
                       std::unique_ptr<AppSession>& session) {
    TempDir dir;
    const std::string path = dir.file("shot.png");
    SessionSetup setup;
    setup.args = args;
    setup.args.insert(setup.args.end(), {"--screenshot", path});
    setup.screen = screen;
    session = std::make_unique<AppSession>(setup);
    WindowImage image;
    if (!session->ok()) return image;
    const ProcessResult r = session->program().wait(std::chrono::seconds(15));
    EXPECT_EQ(r.status, 0) << r.err;
    const testpng::Decoded png = testpng::decode_with_python(path);
    EXPECT_TRUE(png.ok) << png.message;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    for (std::size_t i = 0; i + 2 < png.rgb.size(); i += 3)
        image.pixels.push_back(uint32_t{png.rgb[i]} << 16 | uint32_t{png.rgb[i + 1]} << 8 |
                               png.rgb[i + 2]);
    return image;
}

// Where `text` shows in ink within `area` of `image`, drawn in the font named `font`: every
// pixel the font inks is ink there and every other one is not. False when it shows nowhere.
bool ink_within(Display* d, const std::string& font_name, const WindowImage& image,
                const Area& area, const std::string& text) {
    XFontStruct* font = XLoadQueryFont(d, font_name.c_str());
    if (!font) return false;
    const int tw = XTextWidth(font, text.data(), static_cast<int>(text.size()));
    const int th = font->ascent + font->descent;
    Pixmap pixmap = XCreatePixmap(d, DefaultRootWindow(d), static_cast<unsigned>(tw),
                                  static_cast<unsigned>(th), 24);
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XSetForeground(d, gc, 0xFFFFFF);
    XFillRectangle(d, pixmap, gc, 0, 0, static_cast<unsigned>(tw), static_cast<unsigned>(th));
    XSetForeground(d, gc, 0);
    XSetFont(d, gc, font->fid);
    XDrawString(d, pixmap, gc, 0, font->ascent, text.data(), static_cast<int>(text.size()));
    XImage* glyphs = XGetImage(d, pixmap, 0, 0, static_cast<unsigned>(tw),
                               static_cast<unsigned>(th), AllPlanes, ZPixmap);
    std::vector<bool> inked(static_cast<std::size_t>(tw) * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            inked[static_cast<std::size_t>(y) * tw + x] = (XGetPixel(glyphs, x, y) & 0xFFFFFF) == 0;
    XDestroyImage(glyphs);
    XFreeGC(d, gc);
    XFreePixmap(d, pixmap);
    XFreeFont(d, font);
    for (int top = area.y; top + th <= area.bottom() && top + th <= image.height; ++top)
        for (int left = area.x; left + tw <= area.right() && left + tw <= image.width; ++left) {
            bool same = true;
            for (int y = 0; y < th && same; ++y)
                for (int x = 0; x < tw && same; ++x)
                    same = inked[static_cast<std::size_t>(y) * tw + x] ==
                           (image.at(left + x, top + y) == kInk);
            if (same) return true;
        }
    return false;
}

// Rows, from the top, of the first band of rows with ink in it: the title's glyphs.
int first_ink_band(const WindowImage& image) {
    int first = -1;
    for (int y = 0; y < image.height; ++y) {
        bool ink = false;
        for (int x = 0; x < image.width / 2 && !ink; ++x)
            ink = image.at(x, y) == kInk;
        if (ink && first < 0) first = y;
        if (!ink && first >= 0) return y - first;
    }
    return 0;
}

const char* const kFont13 = "-misc-fixed-medium-r-normal--13-*";

} // namespace

TEST(WindowSizes, EveryControlAndTheSummaryShowWholeWhereTheLayoutPutsThem) {
    const WindowSize sizes[] = {{640, 400}, {960, 680}, {1600, 1000}};
    for (const WindowSize size : sizes) {
        const std::string geometry = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(geometry);
        std::unique_ptr<AppSession> s;
        const WindowImage image = screenshot({"--geometry", geometry}, SessionSetup{}.screen, s);
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        const WindowLayout l = layout_window(size.width, size.height, {7, 13, 1.0}, needs());
        struct Shown {
            const char* text;
            Area area;
        };
        const Shown shown[] = {
            {"Top:", l.top_label},  {"20", l.top_entry},   {"Show all", l.show_all},
            {"Refresh", l.refresh}, {"Stop", l.stop},      {"Show example data", l.example},
            {"live: ", l.summary},  {"INTERFACE", l.list},
        };
        for (const Shown& c : shown) {
            EXPECT_LE(c.area.right(), size.width) << c.text;
            EXPECT_LE(c.area.bottom(), size.height) << c.text;
            EXPECT_TRUE(ink_within(s->display(), kFont13, image, c.area, c.text)) << c.text;
        }
    }
}

TEST(WindowSizes, At192DpiTheTextIsTwiceAsTallInPixelsAsAt96) {
    std::unique_ptr<AppSession> at96, at192;
    const WindowImage small = screenshot({}, {"-screen", "0", "1280x1024x24", "-dpi", "96"}, at96);
    const WindowImage large =
        screenshot({}, {"-screen", "0", "3840x2160x24", "-dpi", "192"}, at192);
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    // The window grows with the scale.
    EXPECT_EQ(small.width, 960);
    EXPECT_EQ(large.width, 1920);
    EXPECT_EQ(large.height, 1360);
    const int h96 = first_ink_band(small), h192 = first_ink_band(large);
    ASSERT_GT(h96, 8);
    EXPECT_GE(h192 * 10, h96 * 16) << h96 << " and " << h192 << " pixels";
    EXPECT_LE(h192 * 10, h96 * 22) << h96 << " and " << h192 << " pixels";
    // --scale says the same on any screen.
    std::unique_ptr<AppSession> scaled;
    const WindowImage given = screenshot({"--scale", "2"}, SessionSetup{}.screen, scaled);
    EXPECT_EQ(first_ink_band(given), h192);
}
