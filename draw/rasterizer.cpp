// Draws cached shaded rounded boxes into a window: read-back, blending, clipping, XPutImage.
#include "draw/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <X11/Xutil.h>

#include "common/rounded_style.h"
#include "common/x_error_trap.h"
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

// XGetImage that reports BadMatch and friends as a null result instead of letting the default
// handler end the process; only that request's errors are caught.
XImage* get_image_trapped(Display* display, Window window, const Rect& area) {
    XErrorTrap trap(display);
    XImage* image =
        XGetImage(display, window, area.x0, area.y0, static_cast<unsigned>(area.width()),
                  static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (image && trap.caught()) {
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

// A read-back pixel held as a 32-bit little-endian word.
inline uint32_t read_le32(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

// Blends one row of box pixels over a row of the read-back image held as 32-bit little-endian
// words. No branch per pixel: opaque and clear box pixels come out of the same arithmetic.
void blend_row_direct(const uint32_t* __restrict src, const unsigned char* __restrict under,
                      uint32_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = blend_pixel(src[i], read_le32(under + 4 * static_cast<std::ptrdiff_t>(i)));
}

// Copies n pixels of a read-back row held as 32-bit little-endian words, as 0x00RRGGBB.
void copy_row_direct(const unsigned char* __restrict under, uint32_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = read_le32(under + 4 * static_cast<std::ptrdiff_t>(i)) & 0xFFFFFFu;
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

// Opaque box pixels, which need no window pixels: their colour without the alpha byte.
void copy_opaque_row(const uint32_t* __restrict src, uint32_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = src[i] & 0xFFFFFFu;
}

// One rectangle of the window read back, and the image read from it (none when nothing of it
// lies on the screen).
struct ReadBack {
    Rect area;
    XImage* image = nullptr;
};

Rect intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                std::min(a.y1, b.y1)};
}

bool same(const Rect& a, const Rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

long area_of(const Rect& r) {
    return r.empty() ? 0 : static_cast<long>(r.width()) * r.height();
}

// What one more read-back request costs, in pixels read: its round trip takes about as long
// as the server needs to copy this many pixels out.
constexpr long kRequestCost = 8192;

// The part of the clipped area that needs no window pixels: one of the image's opaque
// rectangles in window coordinates, cut to the clip, chosen so that reading the window
// around it (in up to four rectangles) costs least; empty when one read of the whole clipped
// area is cheapest.
Rect solid_part(const BoxImage& box, int ox, int oy, const Rect& clip) {
    Rect best{clip.x0, clip.y1, clip.x0, clip.y1};
    long best_cost = area_of(clip) + kRequestCost;
    for (const ImageRect& r : box.opaque_rects) {
        const Rect solid = intersect(clip, Rect{ox + r.x0, oy + r.y0, ox + r.x1, oy + r.y1});
        if (solid.empty()) continue;
        const int requests = (solid.y0 > clip.y0) + (solid.y1 < clip.y1) +
                             2 * (solid.x0 > clip.x0 || solid.x1 < clip.x1);
        const long cost = area_of(clip) - area_of(solid) + kRequestCost * requests;
        if (cost < best_cost) best = solid, best_cost = cost;
    }
    return best;
}

// Writes the output pixels of the clipped area row by row. Columns are window columns.
struct RowWriter {
    const BoxImage& box;
    const BoxKey& key;
    int x0, y0, ox, oy;
    const Rect& clip;
    uint32_t* out;

    // The output pixel and the box pixel at window column i of row j.
    uint32_t* out_at(int j, int i) const {
        return out + static_cast<std::size_t>(j - clip.y0) * clip.width() + (i - clip.x0);
    }
    const uint32_t* src_at(int j, int i) const {
        return &box.pixels[static_cast<std::size_t>(j - oy) * box.image_width + (i - ox)];
    }
    // The flat interior of row j, cut to [a, b).
    std::pair<int, int> interior(int j, int a, int b) const {
        const BoxSpan span = box_interior_span(key, j - y0);
        const int run0 = std::clamp(x0 + span.begin, a, b);
        return {run0, std::clamp(x0 + span.end, run0, b)};
    }
    void fill_interior(int j, int run0, int run1) const {
        if (run1 > run0) fill_pixels(out_at(j, run0), run1 - run0, *src_at(j, run0) & 0xFFFFFFu);
    }

    // Columns [a, b) of row j over the window pixels of `under`: the transparent ends keep the
    // window, the soft parts are blended, the flat interior takes its row colour. Only the part
    // that `under` holds is written.
    void soft(int j, int a, int b, const ReadBack& under) const {
        if (!under.image || j < under.area.y0 || j >= under.area.y1) return;
        a = std::max(a, under.area.x0);
        b = std::min(b, under.area.x1);
        if (a >= b) return;
        XImage* image = under.image;
        const int rj = j - under.area.y0;
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        const unsigned char* under_row = reinterpret_cast<const unsigned char*>(image->data) +
                                         static_cast<std::ptrdiff_t>(rj) * image->bytes_per_line;
        auto blend = [&](int from, int to) {
            if (from >= to) return;
            if (direct)
                blend_row_direct(src_at(j, from), under_row + 4 * (from - under.area.x0),
                                 out_at(j, from), to - from);
            else
                blend_row_generic(src_at(j, from), image, from - under.area.x0, rj, out_at(j, from),
                                  to - from);
        };
        auto keep = [&](int from, int to) {
            if (from >= to) return;
            if (direct)
                copy_row_direct(under_row + 4 * (from - under.area.x0), out_at(j, from), to - from);
            else
                copy_row_generic(image, from - under.area.x0, rj, out_at(j, from), to - from);
        };
        // A row is: transparent ends, soft parts, and the flat interior in the middle.
        const int clear = box.clear_run[static_cast<std::size_t>(j - oy)];
        const int left = std::clamp(ox + clear, a, b);
        const int right = std::clamp(ox + std::max(clear, box.image_width - clear), left, b);
        const auto [run0, run1] = interior(j, left, right);
        keep(a, left);
        blend(left, run0);
        fill_interior(j, run0, run1);
        blend(run1, right);
        keep(right, b);
    }

    // Columns [a, b) of row j, where every box pixel is opaque.
    void solid(int j, int a, int b) const {
        if (a >= b) return;
        const auto [run0, run1] = interior(j, a, b);
        if (run0 > a) copy_opaque_row(src_at(j, a), out_at(j, a), run0 - a);
        fill_interior(j, run0, run1);
        if (b > run1) copy_opaque_row(src_at(j, run1), out_at(j, run1), b - run1);
    }
};

} // namespace

bool rasterize_box(Display* display, Window window, GC gc, int x0, int y0, int x1, int y1,
                   int radius, Rgb top, Rgb bottom, Rgb border, double strength,
                   std::optional<Rgb> background) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 2 || h <= 2) return false;

    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor || DefaultDepth(display, screen) < 24) return false;

    const BoxKey key = box_key_for(w, h, radius, strength, top, bottom, border,
                                   background.value_or(rounded_style.backdrop), rounded_style);
    const BoxImage& box = cached_box_image(key);
    if (box.pixels.empty()) return false;

    Window root;
    int gx, gy;
    unsigned gw, gh, gborder, gdepth;
    if (!XGetGeometry(display, window, &root, &gx, &gy, &gw, &gh, &gborder, &gdepth)) return false;

    // The image's fully transparent margin would put back the window's own pixels: it is
    // neither read nor drawn.
    const int ox = x0 - box.pad, oy = y0 - box.pad;
    const Rect clip{std::max(ox + box.visible.x0, 0), std::max(oy + box.visible.y0, 0),
                    std::min(static_cast<int>(gw), ox + box.visible.x1),
                    std::min(static_cast<int>(gh), oy + box.visible.y1)};
    if (clip.empty()) return true;

    // Window pixels are needed only where the box is not opaque: a band above and below its
    // opaque middle and a strip on each side between them, read in up to four requests; the
    // opaque middle comes from the image alone.
    const Rect solid = solid_part(box, ox, oy, clip);
    enum { kTop, kBottom, kLeft, kRight };
    ReadBack pieces[4] = {{Rect{clip.x0, clip.y0, clip.x1, solid.y0}},
                          {Rect{clip.x0, solid.y1, clip.x1, clip.y1}},
                          {Rect{clip.x0, solid.y0, solid.x0, solid.y1}},
                          {Rect{solid.x1, solid.y0, clip.x1, solid.y1}}};
    auto release = [&] {
        for (ReadBack& piece : pieces)
            if (piece.image) XDestroyImage(piece.image);
    };

    // XGetImage fails when the window is not viewable, and also when the rectangle reaches
    // beyond the screen. In the second case only the on-screen parts are read back (the
    // position on the screen is asked for only then, sparing a round trip in the usual case),
    // and the pixels that lie off the screen are drawn from the opaque fallback, as if their
    // read-back had failed. A read-back that still fails draws the whole fallback image.
    Rect on_screen = clip;
    bool cut = false;
    for (ReadBack& piece : pieces) {
        if (cut) piece.area = intersect(piece.area, on_screen);
        if (piece.area.empty()) continue;
        piece.image = get_image_trapped(display, window, piece.area);
        if (piece.image) continue;
        bool failed = cut;
        if (!cut) {
            on_screen = intersect(clip, on_screen_part(display, window, root));
            cut = !same(on_screen, clip);
            failed = !cut;
            piece.area = intersect(piece.area, on_screen);
            if (!failed && !piece.area.empty()) {
                piece.image = get_image_trapped(display, window, piece.area);
                failed = !piece.image;
            }
        }
        if (failed) {
            release();
            std::vector<uint32_t> fallback = build_fallback_image(key);
            return put_pixels(display, window, gc, fallback, ox, oy, box.image_width,
                              box.image_height);
        }
    }

    const int cw = clip.width(), ch = clip.height();
    // Every pixel is written below, from the read-back or from the fallback. The buffer is
    // kept from one draw to the next: a fresh megabyte per panel would cost a page fault per
    // 4 KiB each time, as much as the blending itself. Only the window thread draws.
    static std::vector<uint32_t> out;
    out.resize(std::max(out.size(), static_cast<std::size_t>(cw) * ch));
    const RowWriter writer{box, key, x0, y0, ox, oy, clip, out.data()};
    for (int j = clip.y0; j < clip.y1; ++j) {
        if (j < solid.y0) {
            writer.soft(j, clip.x0, clip.x1, pieces[kTop]);
        } else if (j >= solid.y1) {
            writer.soft(j, clip.x0, clip.x1, pieces[kBottom]);
        } else {
            writer.soft(j, clip.x0, solid.x0, pieces[kLeft]);
            writer.solid(j, solid.x0, solid.x1);
            writer.soft(j, solid.x1, clip.x1, pieces[kRight]);
        }
    }
    release();
    if (cut) {
        for (int j = clip.y0; j < clip.y1; ++j) {
            uint32_t* row = &out[static_cast<std::size_t>(j - clip.y0) * cw];
            for (int i = clip.x0; i < clip.x1; ++i) {
                bool read =
                    i >= on_screen.x0 && i < on_screen.x1 && j >= on_screen.y0 && j < on_screen.y1;
                if (!read) row[i - clip.x0] = box_fallback_pixel(key, i - x0, j - y0);
            }
        }
    }
    return put_pixels(display, window, gc, out, clip.x0, clip.y0, cw, ch);
}
