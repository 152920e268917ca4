// Entry: editing keys, typing filters, caret and selection, scrolling and painting.
#include "widgets/entry.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/primitives.h"
#include "draw/rasterizer.h"
#include "widgets/style_text.h"

namespace {

// Holds one line of text with two byte positions, caret and anchor, and edits, scrolls and paints
// it. Equal positions mean no selection; otherwise the bytes between them are selected. Keys and
// pointer events first clamp both positions to the text, then move them, and call ensure_visible
// so that scroll_x follows the caret. Hit testing and layout both build on text_x, prefix_width
// and scroll_x, which keeps a click and the drawn characters in agreement. draw paints what layout
// has placed.
constexpr int kFlatPadding = 8;
constexpr int kMaxRadius = 40;
// The selection leaves this many pixels above and below; the caret five.
constexpr int kSelectionInset = 4;
constexpr int kCaretInset = 5;
// A byte is drawn when some of it lies this far inside the field's edges.
constexpr int kDrawInset = 3;
constexpr int kFocusLineWidth = 2;

// Plain ASCII from space to tilde. Control bytes and bytes of 0x80 and above are not accepted as
// typed text.
bool printable(unsigned char c) {
    return c >= 0x20 && c <= 0x7e;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Changes ASCII letters only, mode 1 to upper case and mode 2 to lower case. Any other mode
// returns the byte as it is.
char convert_case(char c, int case_mode) {
    if (case_mode == 1 && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (case_mode == 2 && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// The theme's colours are read once, here, so an entry built before a change of theme keeps the
// old ones.
Entry::Entry(Display* display_, int screen_, Window window_, GC gc_, FontRegistry* fonts_, int x,
             int y, int w, int h)
    : Widget(display_, screen_, window_, gc_, fonts_, x, y, w, h, "GtkEntry", "Sample text"),
      caret(static_cast<int32_t>(text.size())), anchor(caret),
      background_colour(theme_color_or(kSlotBackground, {255, 255, 255})),
      disabled_background(theme_color_or(kSlotSurface, {235, 235, 235})),
      focus_colour(theme_color_or(kSlotAccent, {60, 120, 200})),
      selection_colour(theme_color_or(kSlotSelection, {180, 205, 245})),
      placeholder_colour(theme_color_or(kSlotMuted, {150, 150, 150})),
      disabled_colour(theme_color_or(kSlotMuted, {140, 140, 140})),
      caret_colour(theme_color_or(kSlotText, {20, 20, 20})) {}

int Entry::padding() {
    if (!rounding_enabled()) return kFlatPadding;
    // The radius is held to 0..40 before it is scaled: a factor of 0.5 gives 6 pixels for a radius
    // of 12 and 20 for a radius of 100.
    return round_half_away(rounded_style.inner_factor *
                           std::clamp(rounded_style.radius, 0, kMaxRadius));
}

// A caller may supply its own way of measuring; an empty one falls back to the font of the base
// style.
TextMeasure Entry::measure(const TextMeasure& given) const {
    return given ? given : style_measure(base_style());
}

// The positions are plain fields that callers set directly, so they can lie outside the text until
// this has run.
void Entry::clamp_positions() {
    const int32_t len = static_cast<int32_t>(text.size());
    caret = std::clamp(caret, 0, len);
    anchor = std::clamp(anchor, 0, len);
}

int Entry::prefix_width(int n, const TextMeasure& given) const {
    if (n <= 0) return 0;
    return measure(given)(text.substr(0, std::min(static_cast<std::size_t>(n), text.size())));
}

int Entry::text_x(const TextMeasure& given) const {
    const TextMeasure m = measure(given);
    const int p = padding();
    int x = left + p;
    if (align > 0 && !text.empty()) {
        // The room left beside the text. At width 140 with padding 8, a text 12 wide leaves 112,
        // so centring moves it by 56 and right alignment by 112. A text that does not fit starts
        // at the left padding, and scrolling does the rest.
        const int f = width() - 2 * p - prefix_width(static_cast<int>(text.size()), m);
        if (f > 0) x += align == 1 ? f / 2 : f;
    }
    return x;
}

// Scrolls no further than needed. With 124 pixels inside the padding and the caret at 162,
// scroll_x becomes 38; if the caret then goes back to 30, scroll_x becomes 30.
void Entry::ensure_visible(const TextMeasure& given) {
    const TextMeasure m = measure(given);
    const int c = prefix_width(caret, m);
    const int inner = width() - 2 * padding();
    if (c - scroll_x > inner) scroll_x = c - inner;
    if (c < scroll_x) scroll_x = c;
    if (scroll_x < 0) scroll_x = 0;
}

void Entry::delete_selection() {
    clamp_positions();
    const int32_t lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    text.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    caret = anchor = lo;
}

int Entry::nearest_caret(int x, const TextMeasure& m) const {
    // Turns the window's x into a distance from the start of the text, the scale prefix_width
    // uses.
    const int t = x - text_x(m) + scroll_x;
    int best = 0;
    int best_distance = std::abs(t);
    const int len = static_cast<int>(text.size());
    for (int i = 1; i <= len; ++i) {
        const int distance = std::abs(prefix_width(i, m) - t);
        // A tie keeps the earlier position. With glyphs 6 wide, a click 3 pixels in stays at 0 and
        // one 4 pixels in gives 1.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// Filters before it cuts, so max_length counts only the bytes kept: with digits_only and a limit
// of 2, "a1b23" becomes "12". It does not call on_change, unlike an edit by key.
void Entry::set_text(const std::string& s, const TextMeasure& given) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (digits_only && !digit(c)) continue;
        out.push_back(convert_case(c, case_mode));
    }
    if (max_length > 0 && out.size() > static_cast<std::size_t>(max_length))
        out.resize(static_cast<std::size_t>(max_length));
    text = std::move(out);
    caret = anchor = static_cast<int32_t>(text.size());
    scroll_x = 0;
    ensure_visible(given);
}

// Returns true when the entry has taken the key. Moving keys and Return come before the editable
// test, so they also work in a read-only entry.
bool Entry::key(KeySym keysym, const char* bytes, const TextMeasure& given) {
    if (!focused || !enabled) return false;
    const TextMeasure m = measure(given);
    clamp_positions();
    const int32_t len = static_cast<int32_t>(text.size());
    const bool selection = caret != anchor;
    switch (keysym) {
    case kKeyReturn:
    case kKeyKeypadEnter:
        notify(on_activate);
        return true;
    case kKeyLeft:
        // With a selection the arrow only collapses it to its left end: caret 4 and anchor 0
        // become 0 and 0, with no further step.
        if (selection)
            caret = std::min(caret, anchor);
        else if (caret > 0)
            --caret;
        anchor = caret;
        ensure_visible(m);
        return true;
    case kKeyRight:
        if (selection)
            caret = std::max(caret, anchor);
        else if (caret < len)
            ++caret;
        anchor = caret;
        ensure_visible(m);
        return true;
    case kKeyHome:
        caret = anchor = 0;
        ensure_visible(m);
        return true;
    case kKeyEnd:
        caret = anchor = len;
        ensure_visible(m);
        return true;
    default:
        break;
    }
    if (!editable) return false;
    if (keysym == kKeyBackSpace || keysym == kKeyDelete) {
        if (selection) {
            delete_selection();
        } else if (keysym == kKeyBackSpace && caret > 0) {
            text.erase(static_cast<std::size_t>(caret - 1), 1);
            caret = anchor = caret - 1;
        } else if (keysym == kKeyDelete && caret < len) {
            text.erase(static_cast<std::size_t>(caret), 1);
            anchor = caret;
        } else {
            return true; // nothing to erase: taken, no change
        }
        ensure_visible(m);
        notify(on_change);
        return true;
    }
    // The first byte decides. A key without text, or one that sends a control byte, is left to the
    // caller.
    if (!bytes || !printable(static_cast<unsigned char>(bytes[0]))) return false;
    type(bytes);
    ensure_visible(m);
    notify(on_change);
    return true;
}

void Entry::type(const char* bytes) {
    // Done before the length test, so the room of the replaced bytes is free again: in a full
    // field with two bytes selected, two new ones fit.
    if (caret != anchor) delete_selection();
    for (const char* b = bytes; *b; ++b) {
        if (!printable(static_cast<unsigned char>(*b))) continue;
        if (digits_only && !digit(*b)) continue;
        const char c = convert_case(*b, case_mode);
        if (max_length > 0 && text.size() >= static_cast<std::size_t>(max_length)) break;
        text.insert(static_cast<std::size_t>(caret), 1, c);
        ++caret;
    }
    anchor = caret;
}

bool Entry::pointer_press(int x, int y, int button, const TextMeasure& given) {
    clamp_positions();
    if (!accepts_press(x, y, button)) return false;
    const TextMeasure m = measure(given);
    focused = true;
    caret = anchor = nearest_caret(x, m);
    // Replaces the clicked position with a selection of the whole text. The anchor is then 0, so a
    // drag that follows selects from the start.
    if (select_all_on_click) {
        anchor = 0;
        caret = static_cast<int32_t>(text.size());
    }
    dragging = true;
    ensure_visible(m);
    return true;
}

// Moves the caret alone. The anchor stays where the press put it, and the selection grows between
// the two. Beyond the text the nearest end is taken, and ensure_visible scrolls to it.
void Entry::pointer_motion(int x, int /*y*/, const TextMeasure& given) {
    clamp_positions();
    if (!dragging) return;
    const TextMeasure m = measure(given);
    caret = nearest_caret(x, m);
    ensure_visible(m);
}

void Entry::pointer_release() {
    clamp_positions();
    dragging = false;
}

// Works out what draw shows without changing the entry, so the positions are clamped into locals
// here.
EntryLayout Entry::layout(const TextMeasure& m) const {
    const int len = static_cast<int>(text.size());
    const int c = std::clamp(static_cast<int>(caret), 0, len);
    const int a = std::clamp(static_cast<int>(anchor), 0, len);
    // Widths of every prefix, measured once for the selection, the bytes and the caret.
    std::vector<int> widths(static_cast<std::size_t>(len) + 1);
    for (int i = 0; i <= len; ++i)
        widths[static_cast<std::size_t>(i)] = prefix_width(i, m);
    // Where byte 0 falls after scrolling; it lies left of the field once the text has been
    // scrolled.
    const int x0 = text_x(m) - scroll_x;
    const auto at = [&](int i) { return widths[static_cast<std::size_t>(i)]; };

    EntryLayout out;
    if (a != c && (focused || !hide_selection)) {
        const int lo = std::min(c, a), hi = std::max(c, a);
        // Kept to the band the bytes are drawn in: the part of a selection scrolled out of
        // view would paint over the outline and beyond the field, where no repaint clears it.
        const int sel_x0 = std::max(x0 + at(lo), left + kDrawInset);
        const int sel_x1 = std::min(x0 + at(hi), right - kDrawInset);
        out.selection = true;
        out.selection_box = {sel_x0, top + kSelectionInset, sel_x1 - sel_x0,
                             height() - 2 * kSelectionInset};
    }
    const bool masked = password && !reveal_password;
    for (int i = 0; i < len; ++i) {
        const int x = x0 + at(i);
        // A byte partly in view is kept. With left at 0, a glyph 6 wide at -2 ends at 4, past the
        // inset of 3, and is drawn; at -3 it ends at 3 and is skipped.
        if (x + (at(i + 1) - at(i)) <= left + kDrawInset || x >= right - kDrawInset) continue;
        out.glyphs.push_back({i, x, masked ? '*' : text[static_cast<std::size_t>(i)]});
    }
    out.caret = shows_focus() && enabled;
    // In the blank column a fixed font leaves right of each glyph: between the characters,
    // not over the first column of the next one.
    out.caret_x = x0 + at(c) - 1;
    return out;
}

void Entry::draw() {
    if (!visible) return;
    clamp_positions();
    const Style style = base_style();
    const TextMeasure m = style_measure(style);

    // Separate copies for the field and the ring leave the style itself unchanged for the plain
    // outline and the text.
    Style field = style;
    field.fill_rgb = enabled ? background_colour : disabled_background;
    field.fill_pixel = pixel(field.fill_rgb);
    field.rounded = true;
    const bool styled = fill_panel(*canvas, field, left, top, right, bottom);

    if (shows_focus() || refused) {
        // A refused value is marked in the error colour, focused or not.
        const Rgb colour = refused ? error_colour : focus_colour;
        Style ring = style;
        ring.border_rgb = colour;
        ring.border_pixel = pixel(colour);
        ring.line_width = kFocusLineWidth;
        ring.rounded = true;
        outline_panel(*canvas, ring, left, top, right, bottom, styled);
    } else {
        outline_panel(*canvas, style, left, top, right, bottom, styled);
    }

    const EntryLayout placed = layout(m);
    // Filled before the text is drawn, as it would otherwise cover the selected characters.
    if (placed.selection) {
        canvas->set_colour(pixel(selection_colour));
        fill_rect(placed.selection_box);
    }

    XFontStruct* font = style.font;
    if (font) {
        // Centres the font's full height: for a field 26 high with ascent 11 and descent 2, the
        // baseline is (26 + 11 - 2) / 2 = 17 below the top.
        const int baseline = top + (height() + font->ascent - font->descent) / 2;
        if (!text.empty()) {
            const unsigned long ink = enabled ? style.text_pixel : pixel(disabled_colour);
            // Each byte is drawn alone at the x layout gave it, so the characters line up with the
            // selection box and the caret.
            for (const EntryGlyph& g : placed.glyphs)
                canvas->text(font, ink, g.x, baseline, {&g.shown, 1});
        } else {
            canvas->text(font, pixel(placeholder_colour), text_x(m), baseline, placeholder);
        }
    }

    if (placed.caret) {
        canvas->set_colour(pixel(caret_colour));
        set_line_width(1); // one column, whatever the outline was drawn with
        canvas->line(placed.caret_x, top + kCaretInset, placed.caret_x, bottom - kCaretInset);
    }
}
