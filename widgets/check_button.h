// CheckButton: a 15 x 15 box with a tick (checked), a dash (mixed) or nothing, and a caption
// beside it. A click, Return or space while focused toggles it.
#pragma once

#include <functional>

#include "widgets/keys.h"
#include "widgets/widget.h"

// Where a check button paints its box, mark and caption.
struct CheckGeometry {
    int box_x = 0;      // box left
    int box_y = 0;      // box top
    int mark_right = 0; // right end of the mark's room
    int caption_x = 0;
    int centre_y = 0; // vertical centre of the mark
};

struct CheckButton : Widget {
    bool pressed = false;
    bool checked = true;
    bool mixed = false;       // indeterminate, shown as a dash; cleared by every change of checked
    int32_t box_on_right = 0; // 1: box at the right edge, caption at the left
    Rgb disabled_colour{140, 140, 140};
    Rgb box_colour{255, 255, 255};
    std::function<void()> on_click;       // after a toggle made by the user
    std::function<void(bool)> on_toggled; // after every change of checked

    CheckButton(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x,
                int y, int w, int h);

    void set_checked(bool v);
    // The user's toggle: on_toggled with the new state, then on_click.
    void toggle();
    bool pointer_press(int x, int y, int button);
    bool pointer_release(int x, int y, int button);
    bool key(KeySym keysym);

    // The box's side in pixels; the window sets it from the font's height.
    int box_size = 15;

    CheckGeometry geometry() const;

    void draw();
};
