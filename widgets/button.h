// Button: a push button with a centred caption, clicked by pointer button 1 (press and release
// on it) or by Return or space while focused. A click may record a result code for
// dialog-style use.
#pragma once

#include <functional>
#include <optional>

#include "widgets/keys.h"
#include "widgets/widget.h"

struct Button : Widget {
    bool pressed = false;
    bool highlighted = false; // paint an inner frame one pixel inside the edge
    int32_t result_code = 0;  // recorded by a click; 0 records nothing
    Rgb disabled_colour{140, 140, 140};
    std::function<void()> on_click;
    bool result_ready = false;
    int32_t result = 0;

    Button(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
           int w, int h);

    void click();
    bool pointer_press(int x, int y, int button);
    bool pointer_release(int x, int y, int button);
    bool key(KeySym keysym);

    // The inner highlight frame: one pixel inside the edge, sizes of 2 or less giving 0.
    Rect highlight_frame() const;
    // The focus mark three pixels inside the edge; none on a button narrower or lower than 7
    // pixels, whose mark would have a negative or empty size.
    std::optional<Rect> focus_mark() const;

    void draw();
};
