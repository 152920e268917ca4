// Label: one or more lines of text in a rectangle, with "&" mnemonic markers stripped, greedy
// wrapping at spaces, alignment by fractions, a single-line selection highlight and a greyed
// look while disabled. It takes no input and paints no background.
#pragma once

#include <string>
#include <vector>

#include "widgets/widget.h"

// One line as the label places it: its text, left edge and top.
struct LabelLine {
    std::string text;
    int x = 0;
    int top = 0;
    friend bool operator==(const LabelLine&, const LabelLine&) = default;
};

// Where a label paints: the lines that fit (those dropped at the bottom are left out) and the
// selection highlight, when one shows.
struct LabelLayout {
    std::vector<LabelLine> lines;
    bool highlight = false;
    Rect highlight_box;
};

// `text` with "&&" shown as "&" and every single "&" dropped.
std::string strip_mnemonics(const std::string& text);

// Greedy word wrap of `text` at single spaces to `width` pixels; a word wider than that keeps
// its own line, unbroken. An empty text gives one empty line.
std::vector<std::string> wrap_words(const std::string& text, int width, const TextMeasure& measure);

struct Label : Widget {
    double h_align = 0.0;
    double v_align = 0.5;
    bool wrap = false;
    bool selectable = false;
    bool mnemonics = true;
    int32_t sel_start = -1; // selected bytes [sel_start, sel_end) of text; -1: none
    int32_t sel_end = -1;
    Rgb disabled_colour;
    Rgb selection_colour{160, 190, 230};

    Label(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
          int w, int h);

    // Sets the text and clears the selection.
    void set_text(const std::string& s);

    // The display lines, measured with the style's font.
    std::vector<std::string> lines() const;
    // The same with any measure and horizontal padding.
    std::vector<std::string> lines(const TextMeasure& measure, int pad) const;

    // Horizontal padding: 2 flat, the style's text padding (at least 2) when styled.
    static int padding(const Style& style);

    // Where the lines and the highlight go for this measure, padding and line height.
    LabelLayout layout(const TextMeasure& measure, int pad, int line_height) const;

    void draw();
};
