// The widget base: construction, hit test, press acceptance and the disabled-colour rule.
#include "widgets/widget.h"

#include "draw/primitives.h"

namespace {

constexpr int kFocusRingWidth = 2;

} // namespace

TextMeasure style_measure(const Style& style) {
    XFontStruct* font = style.font;
    // The lambda keeps the font pointer, not the style, so the measure may outlive the Style it
    // came from but not the loaded font.
    return [font](const std::string& s) { return text_width(font, s); };
}

Widget::Widget(Display* display_, int screen_, Window window_, GC gc_, FontRegistry* fonts_, int x,
               int y, int w, int h, std::string class_name_, std::string text_)
    : canvas(canvas_for(display_, screen_, window_, gc_, fonts_)), left(x), top(y), right(x + w),
      bottom(y + h), class_name(std::move(class_name_)), text(std::move(text_)) {}

bool Widget::contains(int x, int y) const {
    const int radius = style_radius(width(), height(), 0);
    return hit_rounded_rect(x, y, left, top, right, bottom, radius);
}

bool Widget::accepts_press(int x, int y, int button) const {
    // Wheel turns arrive as buttons 4 and 5, so they fail here even over an enabled widget.
    return visible && contains(x, y) && enabled && button == kPointerButton1;
}

Style Widget::base_style() const {
    return canvas->fonts ? find_style(*canvas->fonts, style_name) : Style{};
}

Style Widget::style_for_draw(Rgb disabled) const {
    Style style = base_style();
    if (!enabled) set_style_text(style, pixel(disabled), disabled);
    return style;
}

unsigned long Widget::pixel(Rgb colour) const {
    return canvas->pixel(colour);
}

void Widget::fill_rect(Rect r) const {
    canvas->fill_rect(r.x, r.y, r.w, r.h);
}

void Widget::draw_rect(Rect r) const {
    canvas->draw_rect(r.x, r.y, r.w, r.h);
}

void Widget::set_line_width(int width) const {
    canvas->set_line_width(width);
}

void Widget::draw_focus_ring(Rgb colour, bool rounded) const {
    Style ring = base_style();
    ring.border_rgb = colour;
    ring.border_pixel = pixel(colour);
    ring.line_width = kFocusRingWidth;
    ring.rounded = true;
    ring.radius = rounded ? style_radius(width(), height(), 0) : 0;
    // A two-pixel line is centred on its path: drawn two pixels in, it covers the two pixels
    // next to the outermost row and column on every side, and leaves the border there be.
    outline_panel(*canvas, ring, left + 2, top + 2, right - 2, bottom - 2);
    set_line_width(1);
}

// Changes `style` in place, so pass a copy. `pixel` must be the one allocated for `colour`, as
// nothing here checks that they agree. The rounded flag is switched on as well, whatever it was
// before.
void set_style_text(Style& style, unsigned long pixel, Rgb colour) {
    style.text_pixel = pixel;
    style.text_rgb = colour;
    style.rounded = true;
}
