// Driving the real program on a private Xvfb.
#include "tests/app/app_session.h"

#include "app/table_columns.h"

#include <algorithm>
#include <thread>

#include <X11/Xutil.h>

#include "tests/support/window_title.h"

namespace testsupport {

namespace {

// The pattern must name the face the window draws its text in, since text_shown_at compares glyphs
// pixel by pixel.
const char* const kFontName = "-misc-fixed-medium-r-normal--13-*";

using Clock = std::chrono::steady_clock;

// Reads a rectangle of a drawable as 0xRRGGBB pixels (a 24-bit TrueColor server).
WindowImage read_image(Display* d, Drawable drawable, int x, int y, int w, int h) {
    WindowImage out;
    XImage* image = XGetImage(d, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    // A failed read gives an empty image, which pixel() and settled() test for with empty().
    if (!image) return out;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    // XGetPixel hides the server's byte order and row padding; the mask clears the bits above 24,
    // so values compare directly with constants such as kSelection.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.pixels[static_cast<std::size_t>(j) * w + i] =
                static_cast<uint32_t>(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

} // namespace

std::string difference(const WindowImage& a, const WindowImage& b) {
    // Sizes are compared first because the loops below index both images with a's coordinates.
    if (a.width != b.width || a.height != b.height)
        return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    long count = 0;
    // The box starts inside out, so the first differing pixel sets all four edges. Differences at
    // (3, 5) and (7, 2) give "(3, 2) - (7, 5)", both corners included.
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            ++count;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ within (" + std::to_string(x0) + ", " +
           std::to_string(y0) + ") - (" + std::to_string(x1) + ", " + std::to_string(y1) + ")";
}

void PrintTo(const WindowImage& image, std::ostream* os) {
    *os << image.width << "x" << image.height << " image";
}

uint32_t packed(Rgb c) {
    // Each component is cut to eight bits so that it cannot spill into its neighbour: 0xB4, 0xCD,
    // 0xF0 become 0xB4CDF0.
    return static_cast<uint32_t>((c.r & 0xFF) << 16 | (c.g & 0xFF) << 8 | (c.b & 0xFF));
}

namespace places {
namespace {
const std::vector<ColumnNeed>& needs() {
    static const std::vector<ColumnNeed> out = table_column_needs();
    return out;
}
constexpr LayoutMetrics kAt96Dpi{7, 13, 1.0};
} // namespace

const WindowLayout& default_layout() {
    // Built on first call, because the header's inline constants call this function while statics
    // are still being initialised, in whichever source file comes first.
    static const WindowLayout layout = layout_window(960, 680, kAt96Dpi, needs());
    return layout;
}

WindowSize least_size() {
    return minimum_window_size(kAt96Dpi, needs());
}
} // namespace places

WindowImage graph_part(const WindowImage& image) {
    const Area g = places::default_layout().graph;
    WindowImage part;
    // The far edge of the frame lies at g.x + g.w, so the copy is one pixel larger each way and
    // the loops below run with <=. The image must cover the default layout's graph.
    part.width = g.w + 1;
    part.height = g.h + 1;
    for (int y = g.y; y <= g.y + g.h; ++y)
        for (int x = g.x; x <= g.x + g.w; ++x)
            part.pixels.push_back(image.at(x, y));
    return part;
}

AppSession::AppSession(SessionSetup setup) {
    xvfb_ = std::make_unique<Xvfb>(setup.screen, setup.server_memory);
    // Each early return leaves window_ at 0, so ok() is false; program_ and client_ may then be
    // null, and the other methods need ok() first.
    if (!xvfb_->ok()) return;
    std::vector<std::string> argv = {sluicemon_path()};
    argv.insert(argv.end(), setup.args.begin(), setup.args.end());
    EnvChanges env = {{"FENNEL_THEME", std::nullopt},
                      {"FENNEL_ROUNDED", std::nullopt},
                      {"FENNEL_RENDER_MODE", std::nullopt},
                      {"FENNEL_NO_CACHE", std::nullopt}};
    // A fixture net replaces both the command line and the environment as a whole, including the
    // four entries above.
    if (setup.net) {
        argv = setup.net->command(sluicemon_path(), setup.args);
        env = setup.net->env(xvfb_->display());
    }
    // The test's own variables override either environment, but DISPLAY is set after them so that
    // the program lands on the private server.
    for (const auto& [name, value] : setup.env)
        env[name] = value;
    env["DISPLAY"] = xvfb_->display();
    program_ = std::make_unique<Process>(argv, env);
    client_ = std::make_unique<XClient>(xvfb_->display());
    if (!client_->display()) return;
    window_ = client_->wait_for_window(testsupport::kWindowTitle);
}

AppSession::~AppSession() {
    // The program is killed by its Process before the server goes.
    program_.reset();
    // The connection closes while its server still runs: xvfb_ is declared first, so it is
    // destroyed last.
    client_.reset();
}

bool AppSession::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run(argv, {{"DISPLAY", xvfb_->display()}}, std::chrono::seconds(10));
    // Status 0 says that xdotool finished, not that the program has handled the input; wait for
    // output or pixels before checking the effect.
    return r.status == 0;
}

bool AppSession::click(int x, int y, int button) {
    return xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(x),
                    std::to_string(y), "click", std::to_string(button)});
}

bool AppSession::move(int x, int y) {
    return xdotool(
        {"mousemove", "--window", std::to_string(window_), std::to_string(x), std::to_string(y)});
}

void AppSession::focus() {
    XSetInputFocus(display(), window_, RevertToPointerRoot, CurrentTime);
    // xdotool uses a connection of its own, so the focus change must have reached the server
    // before the next keys are sent.
    XSync(display(), False);
}

bool AppSession::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), names.begin(), names.end());
    return xdotool(args);
}

bool AppSession::type(const std::string& text) {
    // The "--" ends the options, so text with a leading dash is typed instead of parsed.
    return xdotool({"type", "--delay", "20", "--", text});
}

void AppSession::park_pointer() {
    XWindowAttributes a;
    XGetWindowAttributes(display(), window_, &a);
    // In a 960 x 680 window at the screen's origin the pointer goes to (957, 677), then to (1000,
    // 720) on the root.
    move(a.width - 3, a.height - 3);
    xdotool({"mousemove", std::to_string(a.x + a.width + 40), std::to_string(a.y + a.height + 40)});
}

std::size_t AppSession::count_out(const std::string& text) {
    const std::string& o = out();
    std::size_t n = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" occurs twice in
    // "aaa".
    for (std::size_t pos = o.find(text); pos != std::string::npos; pos = o.find(text, pos + 1))
        ++n;
    return n;
}

bool AppSession::wait_for_out(const std::string& text, std::size_t count,
                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The count covers the whole run, so to wait for one more occurrence pass the present
    // count_out() plus one.
    while (count_out(text) < count) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

WindowImage AppSession::grab() {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display(), window_, &a)) return {};
    return read_image(display(), window_, 0, 0, a.width, a.height);
}

uint32_t AppSession::pixel(int x, int y) {
    WindowImage one = read_image(display(), window_, x, y, 1, 1);
    // The fallback has its top byte set, which no pixel from read_image has, so a failed read
    // never matches a 0xRRGGBB colour in wait_for_pixel.
    return one.empty() ? 0xFF000000u : one.pixels[0];
}

bool AppSession::wait_for_pixel(int x, int y, uint32_t colour, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pixel(x, y) != colour) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

WindowImage AppSession::settled(std::chrono::milliseconds quiet,
                                std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    WindowImage last = grab();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(quiet);
        WindowImage now = grab();
        // Two failed grabs are equal as well, hence the check for empty.
        if (now == last && !now.empty()) return now;
        last = std::move(now);
    }
    return {};
}

void AppSession::mark(int x, int y, int w, int h, uint32_t colour) {
    // The program is not told of this drawing, so the mark stays until something paints over it.
    GC gc = XCreateGC(display(), window_, 0, nullptr);
    XSetForeground(display(), gc, colour);
    XFillRectangle(display(), window_, gc, x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
    XFreeGC(display(), gc);
    XSync(display(), False);
}

bool AppSession::show_example() {
    return click(places::kExampleX, places::kRowY) && wait_for_out(kExampleDone);
}

ProcessResult AppSession::close(std::chrono::milliseconds timeout) {
    client_->send_delete_request(window_);
    return program_->wait(timeout);
}

bool text_shown_at(AppSession& session, const WindowImage& image, int x, int baseline,
                   const std::string& text, uint32_t fg, uint32_t bg) {
    Display* d = session.display();
    XFontStruct* font = XLoadQueryFont(d, kFontName);
    if (!font) return false;
    const int w = XTextWidth(font, text.data(), static_cast<int>(text.size()));
    const int h = font->ascent + font->descent;
    const int top = baseline - font->ascent;
    // The whole text box must lie inside the image, as at() checks no bounds; w > 0 also rules out
    // empty text, for which no pixmap could be made.
    bool same = w > 0 && x >= 0 && top >= 0 && x + w <= image.width && top + h <= image.height;
    if (same) {
        Pixmap pixmap = XCreatePixmap(d, session.window(), static_cast<unsigned>(w),
                                      static_cast<unsigned>(h), 24);
        GC gc = XCreateGC(d, pixmap, 0, nullptr);
        XSetForeground(d, gc, bg);
        // A new pixmap's contents are undefined and XDrawString paints only the glyphs, so the
        // background is filled first.
        XFillRectangle(d, pixmap, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSetForeground(d, gc, fg);
        XSetFont(d, gc, font->fid);
        // Drawing at font->ascent puts the pixmap's row 0 at `top`: with an ascent of 11 and a
        // baseline of 100, row 0 is compared with image row 89.
        XDrawString(d, pixmap, gc, 0, font->ascent, text.data(), static_cast<int>(text.size()));
        const WindowImage expected = read_image(d, pixmap, 0, 0, w, h);
        XFreeGC(d, gc);
        XFreePixmap(d, pixmap);
        for (int j = 0; j < h && same; ++j)
            for (int i = 0; i < w && same; ++i)
                same = expected.at(i, j) == image.at(x + i, top + j);
    }
    XFreeFont(d, font);
    return same;
}

} // namespace testsupport
