// Entry: a single-line text field with a caret, a selection made by dragging, editing keys,
// horizontal scrolling that keeps the caret in view, a placeholder, a password mask, a length
// limit, a digits-only filter, case conversion and alignment. Text is handled as bytes: only
// printable ASCII is typed in, and widths are measured on byte prefixes.
//
// The operations that need widths take a TextMeasure: by default the style's font, in tests any
// function, so that they drive the state machine without a display.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "widgets/keys.h"
#include "widgets/widget.h"

// `c` converted by a case mode (1: upper, 2: lower, else unchanged); only ASCII letters change.
char convert_case(char c, int case_mode);

// One byte as the entry draws it: its index in the text, its left edge and the character shown
// ('*' while the password is masked; the edges are those of the text itself either way).
struct EntryGlyph {
    int index = 0;
    int x = 0;
    char shown = 0;
    friend bool operator==(const EntryGlyph&, const EntryGlyph&) = default;
};

// Where an entry paints its text: the bytes with some part inside the room 3 pixels within its
// edges, in order, the selection fill (kept to that room) and the caret column.
struct EntryLayout {
    std::vector<EntryGlyph> glyphs;
    bool selection = false;
    Rect selection_box;
    bool caret = false;
    int caret_x = 0;
};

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
    // The last value offered was refused: the outline shows it in error_colour.
    bool refused = false;
    Rgb error_colour{200, 30, 30};
    std::function<void()> on_change;   // after every editing key
    std::function<void()> on_activate; // Return or keypad Enter

    Entry(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
          int w, int h);

    // Inner padding: 8 flat, from RoundedStyle when styled (14 with its standard values).
    static int padding();

    // Every operation that needs widths takes a measure; the empty default measures with the
    // style's font, as the window does, and tests pass their own to run without a display.
    void set_text(const std::string& s, const TextMeasure& measure = {});
    // `bytes` is what XLookupString produced for the key (NUL-terminated, possibly empty).
    bool key(KeySym keysym, const char* bytes, const TextMeasure& measure = {});
    bool pointer_press(int x, int y, int button, const TextMeasure& measure = {});
    void pointer_motion(int x, int y, const TextMeasure& measure = {});
    void pointer_release();

    int prefix_width(int n, const TextMeasure& measure = {}) const;
    int text_x(const TextMeasure& measure = {}) const;
    void ensure_visible(const TextMeasure& measure = {});
    void delete_selection();
    // The caret position nearest to a pointer at x; ties keep the smaller index.
    int nearest_caret(int x, const TextMeasure& measure) const;

    // Where the bytes, the selection and the caret go for this measure; caret and anchor are
    // taken within the text.
    EntryLayout layout(const TextMeasure& measure) const;

    // Keeps caret and anchor within the text (both are public and may have been set freely).
    void clamp_positions();

    void draw();

  private:
    // `given`, or the style's font when it is empty.
    TextMeasure measure(const TextMeasure& given) const;
    void type(const char* bytes);
};
