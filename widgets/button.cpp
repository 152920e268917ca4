// Button: clicks, keys and the pressed, highlighted and focused faces.
#include "widgets/button.h"

#include <algorithm>
#include <utility>

#include "draw/primitives.h"
#include "widgets/push_input.h"

namespace {

// The focus mark sits this far inside each edge.
constexpr int kFocusInset = 3;

} // namespace

Button::Button(Display* display_, int screen_, Window window_, GC gc_, FontRegistry* fonts_, int x,
               int y, int w, int h)
    : Widget(display_, screen_, window_, gc_, fonts_, x, y, w, h, "GtkButton", "Button") {}

// Stores the result before on_click runs, so the handler can already read it. With a result_code
// of 0, an earlier result and its ready flag stay as they were.
void Button::click() {
    if (result_code != 0) {
        result_ready = true;
        result = result_code;
    }
    notify(on_click);
}

bool Button::pointer_press(int x, int y, int button) {
    // Press and release share the pressed flag, which draw also reads to choose the face.
    return push_press(*this, pressed, x, y, button);
}

bool Button::pointer_release(int x, int y, int button) {
    return push_release(*this, pressed, x, y, button, [this] { click(); });
}

bool Button::key(KeySym keysym) {
    return push_key(*this, keysym, [this] { click(); });
}

Rect Button::highlight_frame() const {
    return {left + 1, top + 1, std::max(width() - 2, 0), std::max(height() - 2, 0)};
}

std::optional<Rect> Button::focus_mark() const {
    const int w = width() - 2 * kFocusInset, h = height() - 2 * kFocusInset;
    if (w <= 0 || h <= 0) return std::nullopt;
    return Rect{left + kFocusInset, top + kFocusInset, w, h};
}

void Button::draw() {
    if (!visible) return;
    Style style = style_for_draw(disabled_colour);
    // The style is a local copy, so the exchange lasts for this one draw. The fill's RGB value is
    // changed along with its pixel to keep the two describing the same colour.
    if (pressed) {
        // The face in the active colour, its outline in the fill colour.
        std::swap(style.fill_pixel, style.active_pixel);
        style.fill_rgb = style.active_rgb;
    }
    // The face goes first because it covers the whole rectangle; the highlight, the caption and
    // the focus mark are then laid over it.
    draw_button_face(*canvas, style, left, top, right, bottom);
    if (highlighted) {
        canvas->set_colour(style.border_pixel);
        draw_rect(highlight_frame());
    }
    draw_text_in_box(*canvas, style, left, top, right, bottom, text);
    if (shows_focus()) {
        if (const std::optional<Rect> mark = focus_mark()) {
            canvas->set_colour(style.border_pixel);
            draw_rect(*mark);
        }
    }
}
