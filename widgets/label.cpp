// Label: display lines, placement and painting.
#include "widgets/label.h"

#include <algorithm>

#include "common/theme.h"
#include "draw/primitives.h"
#include "draw/rasterizer.h"
#include "widgets/style_text.h"

namespace {

constexpr int kFlatPadding = 2;
// Line height without a font.
constexpr int kBareLineHeight = 14;

} // namespace

// A marker at the very end is dropped too. "A&&&B" gives "A&B": the first two make a literal "&",
// the third is a marker.
std::string strip_mnemonics(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out.push_back('&');
            // Steps past the second "&" of a pair, which would otherwise be read again as a
            // marker.
            ++i;
        }
    }
    return out;
}

std::vector<std::string> wrap_words(const std::string& text, int width,
                                    const TextMeasure& measure) {
    std::vector<std::string> out;
    std::string current;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        const std::string word =
            text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // An empty line takes the next word unmeasured, so an overlong word is kept whole. This
        // also swallows leading spaces, since each yields an empty word.
        if (current.empty()) {
            current = word;
        } else {
            std::string candidate = current + " " + word;
            // An exact fit stays on the line. At 10 pixels a character and width 70, "one two
            // three" gives "one two" (70) and "three".
            if (width >= measure(candidate)) {
                current = std::move(candidate);
            } else {
                out.push_back(current);
                current = word;
            }
        }
        // Must leave before start is advanced: npos + 1 wraps to 0 and the scan would begin again.
        if (space == std::string::npos) break;
        start = space + 1;
    }
    // The line being built is still pending here, so the result holds at least one line.
    out.push_back(current);
    return out;
}

Label::Label(Display* display_, int screen_, Window window_, GC gc_, FontRegistry* fonts_, int x,
             int y, int w, int h)
    : Widget(display_, screen_, window_, gc_, fonts_, x, y, w, h, "GtkLabel", "Label"),
      disabled_colour(theme_color_or(kSlotMuted, {140, 140, 140})) {}

void Label::set_text(const std::string& s) {
    text = s;
    // The offsets count bytes of the old text and would mark unrelated ones in the new.
    sel_start = sel_end = -1;
}

int Label::padding(const Style& style) {
    return rounding_enabled() ? std::max(kFlatPadding, text_padding(style)) : kFlatPadding;
}

std::vector<std::string> Label::lines() const {
    const Style style = base_style(); // the font is all that matters here
    return lines(style_measure(style), padding(style));
}

std::vector<std::string> Label::lines(const TextMeasure& measure, int pad) const {
    const std::string shown = mnemonics ? strip_mnemonics(text) : text;
    if (!wrap) return {shown};
    return wrap_words(shown, width() - 2 * pad, measure);
}

// With top 0, bottom 40, v_align 0.5 and three lines of 16, the block starts at -4; the lines fall
// at -4, 12 and 28, and the third is dropped as 28 + 16 passes 40.
LabelLayout Label::layout(const TextMeasure& measure, int pad, int line_height) const {
    LabelLayout out;
    const std::vector<std::string> all = lines(measure, pad);
    const int n = static_cast<int>(all.size());
    const int free_width = width() - 2 * pad;
    // Truncation toward zero: the block may start above top when it is taller than the label.
    const int y0 = top + static_cast<int>((height() - line_height * n) * v_align);
    for (int i = 0; i < n; ++i) {
        const int d = y0 + line_height * i;
        if (d + line_height > bottom) break; // lines are dropped at the bottom
        const std::string& line = all[static_cast<std::size_t>(i)];
        const int w = measure(line);
        // A line wider than the free width makes the offset negative; the max pins it to the left
        // padding, so it overruns on the right whatever h_align is.
        const int x =
            std::max(left + pad, left + pad + static_cast<int>((free_width - w) * h_align));
        out.lines.push_back({line, x, d});
        // n counts the lines before any are dropped, so text wrapped onto several lines shows no
        // highlight.
        if (selectable && n == 1 && sel_start >= 0 && sel_start < sel_end) {
            // The selection indexes text (not the displayed text) and is kept within it.
            const std::size_t len = text.size();
            const std::size_t s = std::min(static_cast<std::size_t>(sel_start), len);
            const std::size_t e = std::min(static_cast<std::size_t>(sel_end), len);
            out.highlight = true;
            out.highlight_box = {x + measure(text.substr(0, s)), d + 1,
                                 measure(text.substr(s, e - s)), line_height - 2};
        }
    }
    return out;
}

void Label::draw() {
    if (!visible) return;
    const Style style = style_for_draw(disabled_colour);
    XFontStruct* font = style.font;
    const int line_height = font ? font->ascent + font->descent + 2 : kBareLineHeight;
    const LabelLayout placed = layout(style_measure(style), padding(style), line_height);
    for (std::size_t i = 0; i < placed.lines.size(); ++i) {
        const LabelLine& line = placed.lines[i];
        // The highlight is filled before its line's text, which would otherwise be covered. A
        // selection wholly past the end is clamped to zero width and skipped.
        if (i == 0 && placed.highlight && placed.highlight_box.w > 0) {
            canvas->set_colour(pixel(selection_colour));
            fill_rect(placed.highlight_box);
        }
        if (font) draw_style_text(*canvas, style, line.x, line.top + font->ascent, line.text);
    }
}
