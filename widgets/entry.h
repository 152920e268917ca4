// Entry: a single-line text field with a caret, a selection made by dragging, editing keys,
// horizontal scrolling that keeps the caret in view, a placeholder, a password mask, a length
// limit, a digits-only filter, case conversion and alignment. Text is handled as bytes: only
// printable ASCII is typed in, and widths are measured on byte prefixes.
//
// The operations that need widths come twice: as the window calls them (measured with the
// style's font) and with a TextMeasure, so that tests drive the state machine without a display.
#pragma once

#include <functional>
#include <string>

#include "widgets/keys.h"
#include "widgets/widget.h"

// `c` converted by a case mode (1: upper, 2: lower, else unchanged); only ASCII letters change.
char convert_case(char c, int case_mode);

struct Entry : Widget {
    std::string placeholder = "Type here...";
    int32_t caret = 0;  // byte index 0 .. length
    int32_t anchor = 0; // other end of the selection; none when equal to caret
    int32_t scroll_x = 0;
    int32_t max_length = 0; // most bytes typing may produce; 0 or less: no limit
    bool editable = true;
    bool password = false;
    bool reveal_password = false;
    int32_t align = 0;     // 0 or less: left; 1: centred; above 1: right
    int32_t case_mode = 0; // 1: upper case; 2: lower case
    bool digits_only = false;
    bool hide_selection = false;
    bool select_all_on_click = false;
    bool dragging = false;
    Rgb background_colour;
    Rgb disabled_background;
    Rgb focus_colour;
    Rgb selection_colour;
    Rgb placeholder_colour;
    Rgb disabled_colour;
    Rgb caret_colour;
    std::function<void()> on_change;   // after every editing key
    std::function<void()> on_activate; // Return or keypad Enter

    Entry(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
          int w, int h);

    // Inner padding: 8 flat, from RoundedStyle when styled (14 with its standard values).
    static int padding();

    void set_text(const std::string& s);
    void set_text(const std::string& s, const TextMeasure& measure);
    // `bytes` is what XLookupString produced for the key (NUL-terminated, possibly empty).
    bool key(KeySym keysym, const char* bytes);
    bool key(KeySym keysym, const char* bytes, const TextMeasure& measure);
    bool pointer_press(int x, int y, int button);
    bool pointer_press(int x, int y, int button, const TextMeasure& measure);
    void pointer_motion(int x, int y);
    void pointer_motion(int x, int y, const TextMeasure& measure);
    void pointer_release();

    int prefix_width(int n) const;
    int prefix_width(int n, const TextMeasure& measure) const;
    int text_x() const;
    int text_x(const TextMeasure& measure) const;
    void ensure_visible();
    void ensure_visible(const TextMeasure& measure);
    void delete_selection();
    // The caret position nearest to a pointer at x; ties keep the smaller index.
    int nearest_caret(int x, const TextMeasure& measure) const;

    // Keeps caret and anchor within the text (both are public and may have been set freely).
    void clamp_positions();

    void draw();

  private:
    TextMeasure measure() const;
    void type(const char* bytes);
};
