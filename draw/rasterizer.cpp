// Draws shaded rounded boxes: composed in client memory over what lies under them, kept as
// server-side pixmaps, copied into the picture.
#include "draw/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <X11/Xutil.h>

#include "common/fnv.h"
#include "common/rounded_style.h"
#include "draw/x_error_trap.h"
#include "draw/box_image.h"
#include "draw/quiet_gc.h"

bool rounding_enabled() {
    return rounded_style.enabled && rounded_look_allowed();
}

namespace {

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

Rect intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                std::min(a.y1, b.y1)};
}

// One box drawn into the current picture: its look, its place, and the rectangle it may
// change (its image's visible part), in drawable coordinates.
// A flat rectangle is kept as a filled one or as the thin outline XDrawRectangle draws.
enum class LayerKind : int { Box, Fill, Outline };

struct LayerBox {
    LayerKind kind = LayerKind::Box;
    BoxKey key;         // a box's look
    int x0 = 0, y0 = 0; // a box's place, or a flat rectangle's corner
    int w = 0, h = 0;   // a flat rectangle's size
    Rgb colour;         // a flat rectangle's colour
    friend bool operator==(const LayerBox&, const LayerBox&) = default;
};

struct PlacedBox {
    LayerBox box;
    Rect reach;
};

// The boxes of the current picture, in drawing order. A direct draw outside a repaint never
// starts a layer, so the list is also cut when it grows past any real picture's count.
std::vector<PlacedBox>& layer() {
    static std::vector<PlacedBox> boxes;
    return boxes;
}
constexpr std::size_t kLayerLimit = 256;

// Everything that shapes a composed box: the box itself and, in order, the boxes under it.
// Its pixels over the background then follow: a box changes no pixel outside its reach.
struct ComposedKey {
    LayerBox box;
    std::vector<LayerBox> under;
    friend bool operator==(const ComposedKey&, const ComposedKey&) = default;
};

struct ComposedKeyHash {
    std::size_t operator()(const ComposedKey& k) const {
        uint64_t h = kFnvOffsetBasis;
        auto add = [&h](const LayerBox& b) {
            h = fnv_mix(h, b.kind == LayerKind::Box ? box_key_hash(b.key)
                                                    : static_cast<uint64_t>(b.kind));
            h = fnv_mix(fnv_mix(h, static_cast<uint64_t>(b.x0)), static_cast<uint64_t>(b.y0));
        };
        add(k.box);
        for (const LayerBox& u : k.under)
            add(u);
        return h;
    }
};

struct Composed {
    Pixmap pixmap = 0;
    Rect reach;
};

// The composed boxes of one connection. Emptied (pixmaps freed) before an insert would take it
// past kComposedLimit boxes or kComposedBytes of pixels, as the image cache is.
struct ComposedCache {
    Display* display = nullptr;
    unsigned long closed_mark = 0;
    std::unordered_map<ComposedKey, Composed, ComposedKeyHash> boxes;
    std::size_t bytes = 0;
};
constexpr std::size_t kComposedLimit = 1024;
constexpr std::size_t kComposedBytes = 64u << 20;

ComposedCache& composed() {
    static ComposedCache cache;
    return cache;
}

// The cache for `display`; a cache made for another connection, or for one since closed
// (whose memory another may now reuse), is dropped first. Its pixmaps went with their
// connection, or are freed here when it is still open.
ComposedCache& composed_for(Display* display) {
    ComposedCache& c = composed();
    const unsigned long mark = closed_connections();
    if (c.display != display || c.closed_mark != mark) {
        if (c.display == display)
            c.boxes.clear(); // closed since: nothing to free
        else if (c.display && c.closed_mark == mark)
            for (auto& entry : c.boxes)
                XFreePixmap(c.display, entry.second.pixmap);
        c.boxes.clear();
        c.bytes = 0;
        c.display = display;
        c.closed_mark = mark;
    }
    return c;
}

void empty_cache(ComposedCache& c) {
    for (auto& entry : c.boxes)
        XFreePixmap(c.display, entry.second.pixmap);
    c.boxes.clear();
    c.bytes = 0;
}

// The visible part of `image` placed with its box at (x0, y0).
Rect reach_of(const BoxImage& image, int x0, int y0) {
    const int ox = x0 - image.pad, oy = y0 - image.pad;
    return Rect{ox + image.visible.x0, oy + image.visible.y0, ox + image.visible.x1,
                oy + image.visible.y1};
}

// Fills the part of `rect` inside `area` of `canvas` (which holds the pixels of `area`).
void fill_into(const Rect& rect, uint32_t value, const Rect& area, std::vector<uint32_t>& canvas) {
    const Rect part = intersect(area, rect);
    for (int j = part.y0; j < part.y1; ++j)
        for (int i = part.x0; i < part.x1; ++i)
            canvas[static_cast<std::size_t>(j - area.y0) * area.width() + (i - area.x0)] = value;
}

// Puts a flat rectangle into `canvas`: filled, or its thin outline one pixel beyond the fill
// on the right and bottom, as XDrawRectangle draws it.
void flat_into(const LayerBox& flat, const Rect& area, std::vector<uint32_t>& canvas) {
    const uint32_t v = pack_rgb(flat.colour);
    const int x0 = flat.x0, y0 = flat.y0, x1 = flat.x0 + flat.w, y1 = flat.y0 + flat.h;
    if (flat.kind == LayerKind::Fill) {
        fill_into({x0, y0, x1, y1}, v, area, canvas);
        return;
    }
    fill_into({x0, y0, x1 + 1, y0 + 1}, v, area, canvas);
    fill_into({x0, y1, x1 + 1, y1 + 1}, v, area, canvas);
    fill_into({x0, y0, x0 + 1, y1 + 1}, v, area, canvas);
    fill_into({x1, y0, x1 + 1, y1 + 1}, v, area, canvas);
}

// Blends the box image of `box` (or puts the flat rectangle) over `canvas`, which holds the
// pixels of `area`.
void blend_into(const LayerBox& box, const Rect& area, std::vector<uint32_t>& canvas) {
    if (box.kind != LayerKind::Box) {
        flat_into(box, area, canvas);
        return;
    }
    const BoxImage& image = cached_box_image(box.key);
    const int ox = box.x0 - image.pad, oy = box.y0 - image.pad;
    const Rect part =
        intersect(area, Rect{ox, oy, ox + image.image_width, oy + image.image_height});
    for (int j = part.y0; j < part.y1; ++j) {
        const uint32_t* src =
            &image.pixels[static_cast<std::size_t>(j - oy) * image.image_width + (part.x0 - ox)];
        uint32_t* out =
            &canvas[static_cast<std::size_t>(j - area.y0) * area.width() + (part.x0 - area.x0)];
        for (int i = 0; i < part.width(); ++i)
            out[i] = blend_pixel(src[i], out[i]);
    }
}

// Puts a 0x00RRGGBB buffer of w x h pixels at (0, 0) of `pixmap`. The buffer stays ours.
bool put_pixels(Display* display, Drawable drawable, std::vector<uint32_t>& pixels, int x, int y,
                int w, int h) {
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                                 static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 32, 0);
    if (!image) return false;
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display, drawable, quiet_gc(display), image, 0, 0, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    image->data = nullptr;
    XDestroyImage(image);
    return true;
}

// Composes `key`'s box over the background and the boxes under it and keeps the result as a
// pixmap; nullptr when no image can be made. A pixmap the server refuses (its round trip
// happens only here, on a miss) leaves the composed pixels drawn straight into `drawable`.
const Composed* compose(Display* display, Drawable drawable, ComposedCache& cache,
                        const ComposedKey& key, const Rect& reach, bool& drawn_directly) {
    const int w = reach.width(), h = reach.height();
    std::vector<uint32_t> canvas(static_cast<std::size_t>(w) * h, pack_rgb(key.box.key.background));
    for (const LayerBox& u : key.under)
        blend_into(u, reach, canvas);
    blend_into(key.box, reach, canvas);

    const std::size_t bytes = canvas.size() * 4;
    if (cache.boxes.size() >= kComposedLimit || cache.bytes + bytes > kComposedBytes)
        empty_cache(cache);
    Pixmap pixmap = 0;
    {
        XErrorTrap trap(display);
        pixmap =
            XCreatePixmap(display, drawable, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
        XSync(display, False);
        if (trap.caught()) pixmap = 0;
    }
    if (!pixmap) {
        drawn_directly = put_pixels(display, drawable, canvas, reach.x0, reach.y0, w, h);
        return nullptr;
    }
    if (!put_pixels(display, pixmap, canvas, 0, 0, w, h)) {
        XFreePixmap(display, pixmap);
        return nullptr;
    }
    cache.bytes += bytes;
    return &(cache.boxes[key] = Composed{pixmap, reach});
}

} // namespace

void begin_box_layer() {
    layer().clear();
}

void note_flat_rect(int x, int y, int w, int h, Rgb colour, bool outline) {
    if (w < 0 || h < 0 || (!outline && (w == 0 || h == 0))) return;
    const LayerBox flat{outline ? LayerKind::Outline : LayerKind::Fill, {}, x, y, w, h, colour};
    std::vector<PlacedBox>& boxes = layer();
    if (boxes.size() >= kLayerLimit) boxes.clear();
    boxes.push_back({flat, Rect{x, y, x + w + (outline ? 1 : 0), y + h + (outline ? 1 : 0)}});
}

std::size_t composed_box_count() {
    return composed().boxes.size();
}

bool rasterize_box(Display* display, Drawable drawable, int x0, int y0, int x1, int y1, int radius,
                   Rgb top, Rgb bottom, Rgb border, double strength,
                   std::optional<Rgb> background) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 2 || h <= 2) return false;

    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor || DefaultDepth(display, screen) < 24) return false;

    const BoxKey box_key = box_key_for(w, h, radius, strength, top, bottom, border,
                                       background.value_or(rounded_style.backdrop), rounded_style);
    const BoxImage& image = cached_box_image(box_key);
    if (image.pixels.empty()) return false;
    const Rect reach = reach_of(image, x0, y0);
    const LayerBox placed{LayerKind::Box, box_key, x0, y0, 0, 0, {}};

    std::vector<PlacedBox>& boxes = layer();
    if (boxes.size() >= kLayerLimit ||
        std::any_of(boxes.begin(), boxes.end(),
                    [&](const PlacedBox& b) { return b.box == placed; }))
        boxes.clear();
    if (reach.empty()) {
        boxes.push_back({placed, reach});
        return true;
    }

    ComposedKey key{placed, {}};
    for (const PlacedBox& b : boxes)
        if (!intersect(b.reach, reach).empty()) key.under.push_back(b.box);
    boxes.push_back({placed, reach});

    ComposedCache& cache = composed_for(display);
    auto found = cache.boxes.find(key);
    const Composed* c = found != cache.boxes.end() ? &found->second : nullptr;
    if (!c) {
        bool drawn_directly = false;
        c = compose(display, drawable, cache, key, reach, drawn_directly);
        if (!c) return drawn_directly;
    }
    XCopyArea(display, c->pixmap, drawable, quiet_gc(display), 0, 0,
              static_cast<unsigned>(c->reach.width()), static_cast<unsigned>(c->reach.height()),
              c->reach.x0, c->reach.y0);
    return true;
}
