// CheckButton: the three states, toggling and painting.
#include "widgets/check_button.h"

#include <algorithm>

#include "draw/primitives.h"
#include "widgets/push_input.h"
#include "widgets/style_text.h"

namespace {

// The box's corners: square but for a hint of rounding in every look, so that it never reads
// as a radio button.
constexpr int kBoxRadius = 2;

} // namespace

CheckButton::CheckButton(Display* display_, int screen_, Window window_, GC gc_,
                         FontRegistry* fonts_, int x, int y, int w, int h)
    : Widget(display_, screen_, window_, gc_, fonts_, x, y, w, h, "GtkCheckButton", "Check me") {}

void CheckButton::set_checked(bool v) {
    // Setting the value it already has does nothing at all: a mixed button with checked false
    // stays mixed after set_checked(false).
    if (v == checked) return;
    checked = v;
    mixed = false;
    notify(on_toggled, v);
}

// Both flags are final before either callback runs, so a handler sees the new state. A mixed
// button turns into the opposite of its hidden checked value.
void CheckButton::toggle() {
    const bool n = !checked;
    mixed = false;
    checked = n;
    notify(on_toggled, n);
    notify(on_click);
}

bool CheckButton::pointer_press(int x, int y, int button) {
    return push_press(*this, pressed, x, y, button);
}

bool CheckButton::pointer_release(int x, int y, int button) {
    return push_release(*this, pressed, x, y, button, [this] { toggle(); });
}

bool CheckButton::key(KeySym keysym) {
    return push_key(*this, keysym, [this] { toggle(); });
}

CheckGeometry CheckButton::geometry() const {
    CheckGeometry g;
    const int box = std::max(1, box_size);
    // Centres the box: in a height of 22 a box of 15 starts (22 - 15) / 2 = 3 pixels below the
    // top.
    g.box_y = top + (height() - box) / 2;
    if (box_on_right == 1) {
        g.box_x = right - box - 2;
        g.mark_right = right - 2;
        g.caption_x = left + 2;
    } else {
        g.box_x = left + 2;
        // With left at 0 and a box of 15, the box starts at 2, the mark's room ends at 17 and the
        // caption starts at 23, which leaves a gap of 6.
        g.mark_right = left + box + 2;
        g.caption_x = left + box + 8;
    }
    g.centre_y = (2 * g.box_y + box) / 2;
    return g;
}

void CheckButton::draw() {
    if (!visible) return;
    const Style style = style_for_draw(disabled_colour);
    const CheckGeometry g = geometry();
    const int bx = g.box_x, by = g.box_y, cy = g.centre_y;
    const int box = std::max(1, box_size);
    // The mark's strokes grow with the box: 5 and 2 pixels at its 15.
    const int unit = std::max(1, (box * 5 + 7) / 15);
    // Adding 7 before dividing by 15 rounds to the nearest pixel: a box of 30 gives (60 + 7) / 15
    // = 4.
    const int mark_width = std::max(2, (box * 2 + 7) / 15);

    canvas->set_colour(pixel(box_colour));
    const bool styled = fill_styled_box(*canvas, style, box_colour, true, 0.0, bx, by, bx + box,
                                        by + box, true, kBoxRadius);
    canvas->set_colour(style.border_pixel);
    set_line_width(1);
    if (!styled) draw_rect({bx, by, box, box}); // else the anti-aliased box carries its edge

    if (mixed || checked) {
        canvas->set_colour(style.text_pixel);
        set_line_width(mark_width);
        // Tested first, so a button that is both mixed and checked shows the dash.
        if (mixed) {
            canvas->line(bx + 3, cy, g.mark_right - 3, cy);
        } else {
            // With the box at 2, mark_right 17 and unit 5, mx is 9: the tick runs from 4 down to 8
            // and up to 14.
            const int mx = (bx + g.mark_right) / 2;
            canvas->line(mx - unit, cy, mx - 1, cy + unit);
            canvas->line(mx - 1, cy + unit, mx + unit, cy - unit);
        }
        // Puts thin lines back, so the mark's width does not reach what is drawn next with the
        // same GC.
        set_line_width(1);
    }

    if (style.font)
        draw_style_text(*canvas, style, g.caption_x,
                        top + (height() + style.font->ascent - style.font->descent) / 2, text);

    if (shows_focus()) outline_panel(*canvas, style, left, top, right, bottom);
}
