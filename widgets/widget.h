// widgets/: the toolkit's widgets, each a plain object that keeps its state, answers input and
// draws itself through the window's drawing context. It may include draw/ and common/ and no X
// header of its own (Xlib's types come with draw/canvas.h); it calls no Xlib function.
//
// Widget: the fields every widget of the toolkit begins with, the shared hit test, the shared
// acceptance of a pointer press, the disabled-colour rule and the colour-slot helpers.
//
// Widgets are plain objects with public fields and no virtual functions. Each class derives
// from Widget (so these fields come first, in this order) and paints itself through the
// window's one drawing context (draw/canvas.h), made from the handles it is built with; where
// the context draws (the window or its picture) is the application's choice, not the widget's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/rgb.h"
#include "draw/canvas.h"
#include "draw/fonts.h"

// Width in pixels of a text, as a widget measures it: text_width with the style's font in a
// draw, any function in a test without a display.
using TextMeasure = std::function<int(const std::string&)>;

// The measure of a style: text_width with its font (8 pixels per byte without one).
TextMeasure style_measure(const Style& style);

// A rectangle in window pixels: top-left corner and size.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The pointer button that presses, clicks and selects.
constexpr int kPointerButton1 = 1;
// The pointer's wheel, turned up and down.
constexpr int kWheelUp = 4;
constexpr int kWheelDown = 5;

struct Widget {
    Canvas* canvas = nullptr; // the window's drawing context, shared by all its widgets
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;  // left + width
    int32_t bottom = 0; // top + height
    std::string class_name;
    std::string text;
    std::string style_name; // empty: the registry's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false;
    // False while the window does not have the keyboard focus: the focus mark and the caret are
    // hidden then, though `focused` stays, so that they come back with the window's focus.
    bool focus_shown = true;

    Widget(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
           int w, int h, std::string class_name, std::string text);

    int width() const { return right - left; }
    // The focus mark (and the entry's caret) is painted now.
    bool shows_focus() const { return focused && focus_shown; }
    int height() const { return bottom - top; }

    // The shared hit test: the rectangle with its edges, corners rounded by style_radius(w, h, 0)
    // while styled drawing is on.
    bool contains(int x, int y) const;

    // The shared acceptance of a pointer press: visible, contains the point, enabled, button 1.
    // It changes nothing; the caller sets focused (and pressed) when it holds.
    bool accepts_press(int x, int y, int button) const;

    // A copy of the widget's Style from the registry (the blank Style without a registry).
    Style base_style() const;

    // A copy of the widget's Style (the blank Style without a registry). While not enabled its
    // text colour becomes `disabled` and its rounded flag is set; the registry's Style itself is
    // never changed.
    Style style_for_draw(Rgb disabled) const;

    // The pixel of a colour slot, allocated (through the colour cache) at every use so that a
    // slot changed after construction shows at the next draw.
    unsigned long pixel(Rgb colour) const;

    // A filled / outlined rectangle `r` in the current colour. A negative size is skipped (Xlib
    // would wrap it to a stripe across the window); a fill of size 0 is skipped too.
    void fill_rect(Rect r) const;
    void draw_rect(Rect r) const;

    // Sets the context's line width for the lines that follow.
    void set_line_width(int width) const;

    // The focus ring of a widget without a focus mark of its own (the graph and the list): a
    // two-pixel outline in `colour` one pixel inside the edge, with the corners of a styled box
    // when `rounded` (a widget drawn as one while rounding is on), else square. The GC's line
    // width is 1 again afterwards.
    void draw_focus_ring(Rgb colour, bool rounded) const;
};

// Puts one of the widget's own colours into a style copy as its text colour.
void set_style_text(Style& style, unsigned long pixel, Rgb colour);

// Calls a callback when it is set; an empty callable is never called.
template <typename F, typename... Args> void notify(const F& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}
