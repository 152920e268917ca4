// Styled and flat drawing of boxes, panels, button faces and centred labels.
#include "draw/primitives.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/rounded_style.h"
#include "draw/box_image.h"
#include "draw/rasterizer.h"

namespace {

// Xlib arc angles are in 1/64 degree.
constexpr int kDeg90 = 90 * 64;
constexpr int kDeg180 = 180 * 64;
constexpr int kDeg270 = 270 * 64;

// A drop shadow of this strength (times RoundedStyle.shadow_strength) under panels and faces.
constexpr double kPanelShadow = 0.5;
constexpr double kFullShadow = 1.0;

constexpr double kEdgeDarken = 0.22;
constexpr int kMaxBaseRadius = 40;
constexpr int kFlatTextPadding = 2;

int base_radius(int font_height) {
    return std::min(std::max(rounded_style.radius, font_height), kMaxBaseRadius);
}

// Caps a radius at half the short side (truncating) and raises it to 0 if negative.
int cap_radius(int r, int w, int h) {
    r = std::min(r, std::min(w, h) / 2);
    return std::max(r, 0);
}

int scale_channel(int c, double towards, double amount) {
    return round_half_away(c + (towards - c) * amount);
}

// The four quarter-circle corners of a box, as (x, y, start angle) of a 2r x 2r arc.
struct Corner {
    int x, y, angle;
};

void corners(int x0, int y0, int x1, int y1, int r, Corner out[4]) {
    out[0] = {x0, y0, kDeg90};
    out[1] = {x1 - 2 * r, y0, 0};
    out[2] = {x1 - 2 * r, y1 - 2 * r, kDeg270};
    out[3] = {x0, y1 - 2 * r, kDeg180};
}

void flat_fill(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1) {
    const int w = x1 - x0, h = y1 - y0;
    canvas.set_colour(style.fill_pixel);
    // An empty or inverted box draws nothing; Xlib would wrap a negative size to 16 bits.
    if (w <= 0 || h <= 0) return;
    const int r = style.radius;
    if (r > 0 && 2 * r < std::min(w, h)) {
        canvas.fill_rect(x0 + r, y0, w - 2 * r, h);
        canvas.fill_rect(x0, y0 + r, w, h - 2 * r);
        Corner c[4];
        corners(x0, y0, x1, y1, r, c);
        for (const Corner& k : c)
            canvas.fill_quarter_arc(k.x, k.y, r, k.angle);
    } else {
        canvas.fill_rect(x0, y0, w, h);
    }
}

bool styled_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1,
                  int radius, double strength) {
    return rasterize_box(canvas.display, canvas.drawable, x0, y0, x1, y1, radius,
                         lighter_color(style.fill_rgb), darker_color(style.fill_rgb),
                         style.border_rgb, strength, std::nullopt);
}

} // namespace

Rgb lighter_color(Rgb c) {
    const double k = rounded_style.highlight;
    return {scale_channel(c.r, 255, k), scale_channel(c.g, 255, k), scale_channel(c.b, 255, k)};
}

Rgb darker_color(Rgb c) {
    const double k = rounded_style.shade;
    return {scale_channel(c.r, 0, k), scale_channel(c.g, 0, k), scale_channel(c.b, 0, k)};
}

Rgb edge_color(Rgb c) {
    return {scale_channel(c.r, 0, kEdgeDarken), scale_channel(c.g, 0, kEdgeDarken),
            scale_channel(c.b, 0, kEdgeDarken)};
}

int style_radius(int w, int h, int font_height) {
    const int m = base_radius(font_height);
    const bool large = h >= 90 || w >= 300;
    const double factor = large ? rounded_style.large_factor : rounded_style.small_factor;
    return cap_radius(round_half_away(m * factor), w, h);
}

int button_face_radius(int w, int h, int font_height) {
    return cap_radius(round_half_away(base_radius(font_height) * rounded_style.small_factor), w, h);
}

int styled_box_reach() {
    // The largest shadow any widget asks for; the margin does not depend on the box's size
    // or colours.
    return box_pad(box_key_for(16, 16, 0, kFullShadow, {}, {}, {}, {}, rounded_style));
}

int text_padding(const Style& style) {
    return round_half_away(base_radius(font_height(style)) * rounded_style.inner_factor);
}

int text_x_in_box(int x0, int x1, int p, int tw) {
    const int room = x1 - x0 - tw;
    int x;
    if (room < 0) {
        x = x0 + p;
    } else {
        const int half = room / 2;
        x = half < p ? x0 + p : x0 + half;
    }
    // Keep the right padding too, as long as that does not push the text past the left one.
    if (x1 - p - tw >= x0 + p && x > x1 - p - tw) x = x1 - p - tw;
    return x;
}

int text_baseline_in_box(int y0, int y1, int ascent, int descent) {
    const int n = y1 - y0 + ascent - descent;
    // Division rounding toward minus infinity.
    const int half = n >= 0 ? n / 2 : -((-n + 1) / 2);
    return y0 + half;
}

bool hit_rounded_rect(int px, int py, int x0, int y0, int x1, int y1, int radius) {
    if (px < x0 || px > x1 || py < y0 || py > y1) return false;
    if (!rounding_enabled() || radius <= 0) return true;
    const int r = std::min(std::min(x1 - x0, y1 - y0) / 2, radius);
    const int cx = px < x0 + r ? x0 + r : std::min(px, x1 - r);
    const int cy = py < y0 + r ? y0 + r : std::min(py, y1 - r);
    const long dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= static_cast<long>(r) * r;
}

bool fill_styled_box(const Canvas& canvas, const Style& style, Rgb colour, bool styled,
                     double shadow_strength, int x0, int y0, int x1, int y1, bool substitute_white,
                     int most_radius) {
    const bool rounding = rounding_enabled();
    if (substitute_white && rounding && styled && style.rounded && colour == Rgb{255, 255, 255})
        colour = style.fill_rgb;
    if (rounding && styled) {
        const Rgb border = style.rounded ? style.border_rgb : edge_color(colour);
        int radius = style_radius(x1 - x0, y1 - y0, font_height(style));
        if (most_radius >= 0) radius = std::min(radius, most_radius);
        if (rasterize_box(canvas.display, canvas.drawable, x0, y0, x1, y1, radius,
                          lighter_color(colour), darker_color(colour), border, shadow_strength,
                          std::nullopt))
            return true;
    }
    canvas.fill_rect(x0, y0, x1 - x0, y1 - y0);
    return false;
}

bool fill_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1) {
    if (rounding_enabled() && style.rounded &&
        styled_panel(canvas, style, x0, y0, x1, y1,
                     style_radius(x1 - x0, y1 - y0, font_height(style)), kPanelShadow))
        return true;
    flat_fill(canvas, style, x0, y0, x1, y1);
    return false;
}

void outline_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1,
                   bool over_styled_fill) {
    if (over_styled_fill && style.line_width < 2)
        return; // the styled fill already drew a one-pixel border
    canvas.set_colour(style.border_pixel);
    canvas.set_line_width(style.line_width);
    const int w = x1 - x0, h = y1 - y0;
    const int r = style.radius;
    if (r <= 0) {
        // An inverted box would wrap to a huge size in the 16-bit protocol fields. The lines
        // and arcs below take corners, not sizes, so they stay well defined when inverted.
        canvas.draw_rect(x0, y0, w, h);
        return;
    }
    canvas.line(x0 + r, y0, x1 - r, y0);
    canvas.line(x1, y0 + r, x1, y1 - r);
    canvas.line(x0, y0 + r, x0, y1 - r);
    canvas.line(x0 + r, y1, x1 - r, y1);
    Corner c[4];
    corners(x0, y0, x1, y1, r, c);
    for (const Corner& k : c)
        canvas.quarter_arc(k.x, k.y, r, k.angle);
}

namespace {

// A whole panel: styled with `styled_radius` and a full shadow when it can be, else a fill and
// an outline (the fill may itself succeed styled, and the outline then skips its thin line).
void whole_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1,
                 int styled_radius) {
    if (rounding_enabled() && style.rounded &&
        styled_panel(canvas, style, x0, y0, x1, y1, styled_radius, kFullShadow))
        return;
    const bool styled = fill_panel(canvas, style, x0, y0, x1, y1);
    outline_panel(canvas, style, x0, y0, x1, y1, styled);
}

} // namespace

void draw_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1) {
    whole_panel(canvas, style, x0, y0, x1, y1, style_radius(x1 - x0, y1 - y0, font_height(style)));
}

void draw_button_face(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1) {
    whole_panel(canvas, style, x0, y0, x1, y1,
                button_face_radius(x1 - x0, y1 - y0, font_height(style)));
}

void draw_text_in_box(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1,
                      const std::string& text) {
    if (!style.font || text.empty()) return;
    const int p =
        rounding_enabled() ? std::max(kFlatTextPadding, text_padding(style)) : kFlatTextPadding;
    const std::string shown = fit_text(style, text, x1 - x0 - 2 * p);
    if (shown.empty()) return;
    const int x = text_x_in_box(x0, x1, p, text_width(style.font, shown));
    const int y = text_baseline_in_box(y0, y1, style.font->ascent, style.font->descent);
    canvas.text(style.font, style.text_pixel, x, y, shown);
}
