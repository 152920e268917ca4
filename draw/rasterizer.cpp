// Draws cached shaded rounded boxes into a window: read-back, blending, clipping, XPutImage.
#include "draw/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include "common/rounded_style.h"
#include "draw/box_image.h"

bool rounding_enabled() {
    if (!rounded_style.enabled) return false;
    const char* value = std::getenv("FENNEL_ROUNDED");
    if (value && (std::strcmp(value, "0") == 0 || std::strcmp(value, "off") == 0)) return false;
    return true;
}

namespace {

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// The one XGetImage whose failure is expected. Only the error of that request is swallowed;
// any other error (an earlier request of this thread, or one of another thread while the
// handler is installed) goes on to the handler that was there before.
std::atomic<Display*> trap_display{nullptr};
std::atomic<unsigned long> trap_serial{0};
std::atomic<bool> trap_hit{false};
std::atomic<XErrorHandler> trap_previous{nullptr};

int trap_get_image_error(Display* display, XErrorEvent* error) {
    if (display == trap_display.load() && error->serial == trap_serial.load() &&
        error->request_code == X_GetImage) {
        trap_hit = true;
        return 0;
    }
    XErrorHandler previous = trap_previous.load();
    return previous ? previous(display, error) : 0;
}

// XGetImage that reports BadMatch and friends as a null result instead of letting the default
// handler end the process. XGetImage waits for its reply, so its error has been handled by the
// time it returns; the display lock keeps other threads from slipping a request in between
// NextRequest and the XGetImage (a no-op without XInitThreads), and from reading errors off
// this connection while the handler is swapped. No XSync is needed: errors of earlier
// requests that arrive meanwhile are passed on unchanged.
XImage* get_image_trapped(Display* display, Window window, const Rect& area) {
    XLockDisplay(display);
    trap_display = display;
    trap_serial = NextRequest(display);
    trap_hit = false;
    trap_previous = XSetErrorHandler(trap_get_image_error);
    XImage* image =
        XGetImage(display, window, area.x0, area.y0, static_cast<unsigned>(area.width()),
                  static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    XSetErrorHandler(trap_previous.load());
    trap_previous = nullptr;
    trap_display = nullptr;
    XUnlockDisplay(display);
    if (image && trap_hit) {
        XDestroyImage(image);
        image = nullptr;
    }
    return image;
}

// Puts a 0x00RRGGBB buffer of w x h pixels at (x, y). The buffer stays ours.
bool put_pixels(Display* display, Window window, GC gc, std::vector<uint32_t>& pixels, int x, int y,
                int w, int h) {
    int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                                 static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 32, 0);
    if (!image) return false;
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display, window, gc, image, 0, 0, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    image->data = nullptr;
    XDestroyImage(image);
    return true;
}

// The part of the window (in window coordinates) that lies on its screen. XGetImage answers
// BadMatch for any rectangle reaching beyond the screen. When the position cannot be had, the
// whole window is taken to be on screen, so the failed read-back stands.
Rect on_screen_part(Display* display, Window window, Window root) {
    Rect all{-1 << 30, -1 << 30, 1 << 30, 1 << 30};
    int wx = 0, wy = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &wx, &wy, &child)) return all;
    for (int i = 0; i < ScreenCount(display); ++i) {
        Screen* s = ScreenOfDisplay(display, i);
        if (RootWindowOfScreen(s) == root)
            return Rect{-wx, -wy, WidthOfScreen(s) - wx, HeightOfScreen(s) - wy};
    }
    return all;
}

// Blends one row of box pixels over a row of the read-back image held as 32-bit little-endian
// words; opaque box pixels do not look at the window at all.
void blend_row_direct(const uint32_t* __restrict src, const unsigned char* __restrict under,
                      uint32_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        if ((s >> 24) == 255) {
            out[i] = s & 0xFFFFFFu;
            continue;
        }
        const unsigned char* p = under + 4 * static_cast<std::ptrdiff_t>(i);
        const uint32_t d = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16);
        out[i] = blend_pixel(s, d);
    }
}

// Copies n pixels of a read-back row held as 32-bit little-endian words, as 0x00RRGGBB.
void copy_row_direct(const unsigned char* __restrict under, uint32_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = under + 4 * static_cast<std::ptrdiff_t>(i);
        out[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16);
    }
}

void copy_row_generic(XImage* under, int column, int row, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint32_t>(XGetPixel(under, column + i, row)) & 0xFFFFFFu;
}

// The same through XGetPixel, for read-back images of any other layout; `column` and `row`
// locate the first pixel in the read-back image.
void blend_row_generic(const uint32_t* src, XImage* under, int column, int row, uint32_t* out,
                       int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        out[i] = (s >> 24) == 255
                     ? (s & 0xFFFFFFu)
                     : blend_pixel(s, static_cast<uint32_t>(XGetPixel(under, column + i, row)));
    }
}

} // namespace

bool rasterize_box(Display* display, Window window, GC gc, int x0, int y0, int x1, int y1,
                   int radius, Rgb top, Rgb bottom, Rgb border, double strength,
                   std::optional<Rgb> background) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 2 || h <= 2) return false;

    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor || DefaultDepth(display, screen) < 24) return false;

    BoxKey key;
    key.width = w;
    key.height = h;
    key.radius = std::min(radius, std::min(w, h) / 2);
    key.border_width = rounded_style.border_width;
    key.shadow_offset = rounded_style.shadow_offset;
    key.shadow_blur = rounded_style.shadow_blur;
    key.shadow_strength = strength * rounded_style.shadow_strength;
    key.top = top;
    key.bottom = bottom;
    key.border = border;
    key.background = background.value_or(rounded_style.backdrop);
    const BoxImage& box = cached_box_image(key);
    if (box.pixels.empty()) return false;

    Window root;
    int gx, gy;
    unsigned gw, gh, gborder, gdepth;
    if (!XGetGeometry(display, window, &root, &gx, &gy, &gw, &gh, &gborder, &gdepth)) return false;

    const int ox = x0 - box.pad, oy = y0 - box.pad;
    const Rect clip{std::max(ox, 0), std::max(oy, 0),
                    std::min(static_cast<int>(gw), ox + box.image_width),
                    std::min(static_cast<int>(gh), oy + box.image_height)};
    if (clip.empty()) return true;

    // XGetImage fails when the window is not viewable, and also when the rectangle reaches
    // beyond the screen. In the second case only the on-screen part is read back (the position
    // on the screen is asked for only then, sparing a round trip in the usual case), and the
    // pixels that lie off the screen are drawn from the opaque fallback, as if their read-back
    // had failed. A read-back that still fails draws the whole fallback image.
    Rect readable = clip;
    XImage* under = get_image_trapped(display, window, readable);
    if (!under) {
        const Rect screen_part = on_screen_part(display, window, root);
        const Rect on_screen{std::max(clip.x0, screen_part.x0), std::max(clip.y0, screen_part.y0),
                             std::min(clip.x1, screen_part.x1), std::min(clip.y1, screen_part.y1)};
        const bool smaller = on_screen.x0 != clip.x0 || on_screen.y0 != clip.y0 ||
                             on_screen.x1 != clip.x1 || on_screen.y1 != clip.y1;
        if (smaller && !on_screen.empty()) under = get_image_trapped(display, window, on_screen);
        if (!under && !(smaller && on_screen.empty())) {
            std::vector<uint32_t> fallback = build_fallback_image(key);
            return put_pixels(display, window, gc, fallback, ox, oy, box.image_width,
                              box.image_height);
        }
        readable = on_screen;
    }

    const int cw = clip.width(), ch = clip.height();
    // Every pixel is written below, from the read-back or from the fallback. The buffer is
    // kept from one draw to the next: a fresh megabyte per panel would cost a page fault per
    // 4 KiB each time, as much as the blending itself. Only the window thread draws.
    static std::vector<uint32_t> out;
    out.resize(std::max(out.size(), static_cast<std::size_t>(cw) * ch));
    if (under) {
        const bool direct = under->bits_per_pixel == 32 && under->byte_order == LSBFirst;
        for (int j = readable.y0; j < readable.y1; ++j) {
            const uint32_t* src = &box.pixels[static_cast<std::size_t>(j - oy) * box.image_width];
            uint32_t* row = &out[static_cast<std::size_t>(j - clip.y0) * cw];
            const int rj = j - readable.y0;
            const unsigned char* under_row =
                reinterpret_cast<const unsigned char*>(under->data) +
                static_cast<std::ptrdiff_t>(rj) * under->bytes_per_line;
            // Blend [a, b) of the window row.
            auto blend = [&](int a, int b) {
                if (a >= b) return;
                if (direct)
                    blend_row_direct(src + (a - ox), under_row + 4 * (a - readable.x0),
                                     row + (a - clip.x0), b - a);
                else
                    blend_row_generic(src + (a - ox), under, a - readable.x0, rj,
                                      row + (a - clip.x0), b - a);
            };
            // Keep the window's pixels over [a, b), where the box is fully transparent.
            auto keep = [&](int a, int b) {
                if (a >= b) return;
                if (direct)
                    copy_row_direct(under_row + 4 * (a - readable.x0), row + (a - clip.x0), b - a);
                else
                    copy_row_generic(under, a - readable.x0, rj, row + (a - clip.x0), b - a);
            };
            // A row is: transparent ends, soft parts, and the flat interior in the middle.
            const int clear = box.clear_run[static_cast<std::size_t>(j - oy)];
            const int left = std::clamp(ox + clear, readable.x0, readable.x1);
            const int right =
                std::clamp(ox + std::max(clear, box.image_width - clear), left, readable.x1);
            const BoxSpan span = box_interior_span(key, j - y0);
            const int run0 = std::clamp(x0 + span.begin, left, right);
            const int run1 = std::clamp(x0 + span.end, run0, right);
            keep(readable.x0, left);
            blend(left, run0);
            if (run1 > run0)
                fill_pixels(row + (run0 - clip.x0), run1 - run0, src[run0 - ox] & 0xFFFFFFu);
            blend(run1, right);
            keep(right, readable.x1);
        }
        XDestroyImage(under);
    }
    if (readable.x0 != clip.x0 || readable.y0 != clip.y0 || readable.x1 != clip.x1 ||
        readable.y1 != clip.y1) {
        for (int j = clip.y0; j < clip.y1; ++j) {
            uint32_t* row = &out[static_cast<std::size_t>(j - clip.y0) * cw];
            for (int i = clip.x0; i < clip.x1; ++i) {
                bool read =
                    i >= readable.x0 && i < readable.x1 && j >= readable.y0 && j < readable.y1;
                if (!read) row[i - clip.x0] = box_fallback_pixel(key, i - x0, j - y0);
            }
        }
    }
    return put_pixels(display, window, gc, out, clip.x0, clip.y0, cw, ch);
}
