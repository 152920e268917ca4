// Entry without a display: the key table, typing filters and the limit, caret and selection
// rules, nearest caret position, dragging, scrolling and alignment, with measures in place of
// a font.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/rasterizer.h"
#include "widgets/entry.h"

#include "tests/widgets/measures.h"

namespace {

using widgettest::fixed_measure;
using widgettest::proportional_measure;

// An entry 60 x 24 at (10, 10), focused, holding "20" with the caret at its end, drawn flat
// (padding 8, so 44 pixels of room); it counts its callbacks.
class EntryLogic : public ::testing::Test {
  protected:
    // The global style is saved before anything touches it, so TearDown can put it back. Clearing
    // the variable and rereading it keeps the caller's environment from changing the padding,
    // which every pixel number in these tests rests on. set_text does not notify, so both counters
    // are still 0 when a test body starts.
    void SetUp() override {
        saved_ = rounded_style;
        unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
        rounded_style.enabled = false;
        e.focused = true;
        e.on_change = [this] { ++changes; };
        e.on_activate = [this] { ++activations; };
        e.set_text("20", m);
    }
    void TearDown() override { rounded_style = saved_; }

    // With the default empty bytes a named key has to be recognised by its keysym. Tests that pass
    // bytes as well check which of the two decides.
    bool key(KeySym k, const char* bytes = "") { return e.key(k, bytes, m); }
    // Sends the whole string as the bytes of one key event, with its first byte as the keysym. The
    // string must therefore not be null; the null buffer case goes through key() instead.
    bool type(const char* bytes) { return e.key(bytes[0], bytes, m); }
    // Writes the fields directly, so nothing is clamped or scrolled. The order is anchor, then
    // caret: select(2, 0) is a selection made backwards.
    void select(int anchor, int caret) {
        e.anchor = anchor;
        e.caret = caret;
    }

    Entry e{nullptr, 0, 0, nullptr, nullptr, 10, 10, 60, 24};
    TextMeasure m = fixed_measure();
    int changes = 0;
    int activations = 0;

  private:
    RoundedStyle saved_;
};

// Runs outside the fixture, so it saves, flattens and restores the global style itself. The caret
// and anchor start behind the default text, which is 11 bytes long.
TEST(EntryDefaults, FieldsAndPadding) {
    RoundedStyle saved = rounded_style;
    unsetenv("FENNEL_ROUNDED");
    reread_rounded_env();
    rounded_style.enabled = false;
    const Entry e(nullptr, 0, 0, nullptr, nullptr, 0, 0, 60, 24);
    EXPECT_EQ(e.class_name, "GtkEntry");
    EXPECT_EQ(e.text, "Sample text");
    EXPECT_EQ(e.placeholder, "Type here...");
    EXPECT_EQ(e.caret, 11);
    EXPECT_EQ(e.anchor, 11);
    EXPECT_EQ(Entry::padding(), 8);
    // padding() takes no entry and follows the global style at the time of the call, so each
    // change to the style below shows in the next call.
    apply_rounded_style(find_theme("github-light"));
    EXPECT_EQ(Entry::padding(), 14);
    rounded_style.radius = 100; // capped at 40
    EXPECT_EQ(Entry::padding(), 36);
    rounded_style.radius = -5; // taken as 0
    EXPECT_EQ(Entry::padding(), 0);
    // The checks above are EXPECT, not ASSERT: a failing one does not return early, and the style
    // is still restored for the tests that follow.
    rounded_style = saved;
}

TEST_F(EntryLogic, TypingAppendsAtTheCaret) {
    // Three bytes arrive in one key event and count as one change, not three. The caret moves from
    // 2 to 2 + 3 = 5 and the anchor goes with it, so no selection is left.
    EXPECT_TRUE(type("abc"));
    EXPECT_EQ(e.text, "20abc");
    EXPECT_EQ(e.caret, 5);
    EXPECT_EQ(e.anchor, 5);
    EXPECT_EQ(changes, 1);
}

// One literal is split after \xe9 because a hex escape swallows every hex digit behind it, and the
// b would become part of the escape.
TEST_F(EntryLogic, TypingFiltersAndConverts) {
    struct Case {
        const char* what;
        bool digits_only;
        int case_mode;
        const char* bytes;
        const char* text;
    } cases[] = {
        {"digits only drops letters", true, 0, "abc", "20"},
        {"digits only keeps digits", true, 0, "4x5", "2045"},
        {"upper", false, 1, "aZ9", "20AZ9"},
        {"lower", false, 2, "aZ9", "20az9"},
        {"other case modes leave letters", false, 3, "aZ", "20aZ"},
        // Bytes outside 0x20..0x7e are skipped; above 0x7f nothing is case-converted.
        {"control and high bytes", false, 1,
         "a\x01\x7f\xe9"
         "b",
         "20AB"},
        {"tab", false, 0, "x\ty", "20xy"},
    };
    for (const Case& c : cases) {
        // This still runs under the filters of the previous case. That does no harm, since "20"
        // passes digits_only and has no letters to convert.
        e.set_text("20", m);
        e.digits_only = c.digits_only;
        e.case_mode = c.case_mode;
        changes = 0;
        EXPECT_TRUE(type(c.bytes)) << c.what;
        EXPECT_EQ(e.text, c.text) << c.what;
        EXPECT_EQ(changes, 1) << c.what; // also when nothing was inserted
    }
}

// The first byte decides whether a key counts as typing. "\x01" before "a" is refused although a
// printable byte follows, while "x\ty" in the test above is taken and just loses its tab.
TEST_F(EntryLogic, KeysNotTaken) {
    struct Case {
        const char* what;
        KeySym key;
        const char* bytes;
    } cases[] = {
        {"no bytes", 0xffe1 /* Shift_L */, ""},
        {"control byte first", 'a',
         "\x01"
         "a"},
        {"high byte first", 0xe9, "\xe9"},
        {"DEL byte", 0xff, "\x7f"},
        {"null buffer", 'a', nullptr},
        {"F1", 0xffbe, ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(key(c.key, c.bytes)) << c.what;
        EXPECT_EQ(e.text, "20") << c.what;
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(EntryLogic, MaxLength) {
    e.max_length = 2;
    // A full entry still takes the key and reports a change, although the text stays "20". Code
    // that listens to on_change cannot assume that the text differs.
    EXPECT_TRUE(type("5"));
    EXPECT_EQ(e.text, "20");
    EXPECT_EQ(changes, 1);
    select(1, 2); // "0" selected: a typed digit replaces it
    // Removing the selected "0" comes before the limit is applied. That frees one place, so "5"
    // goes in, "7" is dropped, and "2" becomes "25".
    EXPECT_TRUE(type("57"));
    EXPECT_EQ(e.text, "25");
    EXPECT_EQ(e.caret, 2);
    for (int limit : {0, -3}) { // no limit
        e.max_length = limit;
        e.set_text("20", m);
        type("123");
        EXPECT_EQ(e.text, "20123") << limit;
    }
}

TEST_F(EntryLogic, SetTextFiltersCutsAndDoesNotNotify) {
    e.digits_only = true;
    e.max_length = 3;
    // Filtering comes before cutting: the digits 1234 are picked out first and then cut to three.
    // Cutting first would leave "a1b", and so just "1".
    e.set_text("a1b2c3d4", m);
    EXPECT_EQ(e.text, "123");
    EXPECT_EQ(e.caret, 3);
    EXPECT_EQ(e.anchor, 3);
    e.digits_only = false;
    e.max_length = 0;
    e.case_mode = 1;
    e.set_text("ab\x01\xe9", m); // control and high bytes pass, only ASCII letters change
    EXPECT_EQ(e.text, "AB\x01\xe9");
    EXPECT_EQ(changes, 0);
}

TEST_F(EntryLogic, BackSpaceAndDelete) {
    e.set_text("abcd", m);
    select(2, 2);
    // BackSpace removes the byte before the caret, "b" at index 1, and steps back to 1. Delete
    // then removes the byte behind the caret, "c", and leaves the caret where it is.
    EXPECT_TRUE(key(kKeyBackSpace));
    EXPECT_EQ(e.text, "acd");
    EXPECT_EQ(e.caret, 1);
    EXPECT_TRUE(key(kKeyDelete));
    EXPECT_EQ(e.text, "ad");
    EXPECT_EQ(e.caret, 1);
    EXPECT_EQ(e.anchor, 1);
    EXPECT_EQ(changes, 2);
    select(2, 0); // a selection goes whatever its direction
    EXPECT_TRUE(key(kKeyDelete));
    EXPECT_EQ(e.text, "");
    EXPECT_EQ(e.caret, 0);
    EXPECT_EQ(changes, 3);
}

// Both keys are taken though there is nothing to remove, and on_change stays silent. This differs
// from typing into a full entry, which does report a change.
TEST_F(EntryLogic, BackSpaceAtTheStartAndDeleteAtTheEndChangeNothing) {
    select(0, 0);
    EXPECT_TRUE(key(kKeyBackSpace));
    select(2, 2);
    EXPECT_TRUE(key(kKeyDelete));
    EXPECT_EQ(e.text, "20");
    EXPECT_EQ(changes, 0);
}

// The fields are public, so text can be replaced without the caret and anchor being adjusted. Key
// handling has to bring both into 0..length before it indexes the text.
TEST_F(EntryLogic, PositionsSetPastTheTextAreClampedFirst) {
    e.text = "";
    // Both positions clamp to 0 in the empty text, so they no longer form a selection and
    // BackSpace finds nothing to remove. Unclamped, 2 and 5 would look like a range to erase.
    e.caret = 2;
    e.anchor = 5;
    EXPECT_TRUE(key(kKeyBackSpace));
    EXPECT_EQ(e.text, "");
    EXPECT_EQ(e.caret, 0);
    EXPECT_EQ(changes, 0);
    e.text = "ab";
    e.caret = -4;
    e.anchor = 9; // clamped to a selection of the whole text
    EXPECT_TRUE(key(kKeyDelete));
    EXPECT_EQ(e.text, "");
    e.text = "xyz";
    // The caret clamps from 40 to 3, the end of "xyz", so the byte is appended there and the caret
    // ends at 4.
    e.caret = e.anchor = 40;
    EXPECT_TRUE(type("!"));
    EXPECT_EQ(e.text, "xyz!");
    e.caret = 40;
    e.pointer_motion(20, 20, m); // not dragging: only the clamp
    EXPECT_EQ(e.caret, 4);
}

TEST_F(EntryLogic, LeftAndRightCollapseASelectionToItsEnds) {
    e.set_text("abcdef", m);
    // With a selection, Left goes to its lower end and Right to its upper end, wherever the caret
    // stood, without a further step. From (4, 1) Right lands on 4; the second Right has no
    // selection left and steps to 5.
    select(1, 4);
    EXPECT_TRUE(key(kKeyLeft));
    EXPECT_EQ(e.caret, 1);
    EXPECT_EQ(e.anchor, 1);
    select(4, 1);
    EXPECT_TRUE(key(kKeyRight));
    EXPECT_EQ(e.caret, 4);
    EXPECT_EQ(e.anchor, 4);
    EXPECT_TRUE(key(kKeyRight));
    EXPECT_EQ(e.caret, 5);
    select(0, 0);
    EXPECT_TRUE(key(kKeyLeft)); // at the start: taken, stays
    EXPECT_EQ(e.caret, 0);
    select(6, 6);
    EXPECT_TRUE(key(kKeyRight));
    EXPECT_EQ(e.caret, 6);
    EXPECT_TRUE(key(kKeyHome));
    EXPECT_EQ(e.caret, 0);
    EXPECT_TRUE(key(kKeyEnd));
    EXPECT_EQ(e.caret, 6);
    EXPECT_EQ(e.anchor, 6);
    EXPECT_EQ(changes, 0);
}

TEST_F(EntryLogic, ReturnAndKeypadEnterActivate) {
    // The keysym must be matched before the bytes are looked at: "\r" is a control byte, and a key
    // whose first byte is one would otherwise be refused.
    EXPECT_TRUE(key(kKeyReturn, "\r"));
    EXPECT_TRUE(key(kKeyKeypadEnter, "\r"));
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(e.text, "20");
}

TEST_F(EntryLogic, NotEditableOnlyMovesTheCaret) {
    e.editable = false;
    EXPECT_TRUE(key(kKeyLeft));
    EXPECT_EQ(e.caret, 1);
    EXPECT_TRUE(key(kKeyReturn));
    // Refused here, whereas an editable entry takes BackSpace even when there is nothing to
    // delete. The caret keys and Return stay available.
    EXPECT_FALSE(key(kKeyBackSpace));
    EXPECT_FALSE(key(kKeyDelete));
    EXPECT_FALSE(type("7"));
    EXPECT_EQ(e.text, "20");
    EXPECT_EQ(changes, 0);
}

TEST_F(EntryLogic, KeysNeedFocusAndEnabled) {
    e.focused = false;
    EXPECT_FALSE(type("1"));
    EXPECT_FALSE(key(kKeyReturn));
    e.focused = true;
    e.enabled = false;
    EXPECT_FALSE(type("1"));
    // Home edits nothing, yet it is refused as well: the focus and enabled checks stand before all
    // key handling, not just before editing.
    EXPECT_FALSE(key(kKeyHome));
    EXPECT_EQ(e.text, "20");
    EXPECT_EQ(activations, 0);
}

// An alignment below 0 counts as left and one above 2 as right. Empty text keeps x 18 although all
// 44 pixels are free. Scrolling is not part of text_x: seven bytes overflow the room by 49 - 44 =
// 5 pixels, and the result is still 18.
TEST_F(EntryLogic, TextXFollowsTheAlignment) {
    // Room 44 pixels; "20" is 14 wide, leaving 30.
    struct Case {
        int align;
        const char* text;
        int x;
    } cases[] =
        {
            {0, "20", 18},       {-1, "20", 18},     {1, "20", 18 + 15},
            {2, "20", 18 + 30},  {7, "20", 48},      {1, "", 18},
            {2, "", 18},         {1, "2000000", 18}, // 49 pixels: no free room, so no offset
            {1, "202", 18 + 11},                     // 23 free: rounded down
        };
    for (const Case& c : cases) {
        e.align = c.align;
        e.set_text(c.text, m);
        EXPECT_EQ(e.text_x(m), c.x) << c.align << " '" << c.text << "'";
    }
}

TEST_F(EntryLogic, PrefixWidths) {
    e.set_text("abc", m);
    // The count is clamped to 0..length: -1 measures nothing, and 9 measures the three bytes there
    // are, 3 * 7 = 21.
    EXPECT_EQ(e.prefix_width(-1, m), 0);
    EXPECT_EQ(e.prefix_width(0, m), 0);
    EXPECT_EQ(e.prefix_width(2, m), 14);
    EXPECT_EQ(e.prefix_width(9, m), 21);
    e.password = true; // masking does not change widths
    EXPECT_EQ(e.prefix_width(3, m), 21);
    // Without a registry the entry measures 8 pixels per byte.
    EXPECT_EQ(e.prefix_width(3), 24);
}

TEST_F(EntryLogic, NearestCaretPositionTiesKeepTheEarlierIndex) {
    e.set_text("abcd", m); // bytes at 18, 25, 32, 39, end 46
    struct Case {
        int x, caret;
    } cases[] = {
        {0, 0},  {18, 0}, {21, 0}, {22, 1},  {25, 1},   {28, 1},
        {29, 2}, {43, 4}, {46, 4}, {500, 4}, {-500, 0},
    };
    // Between the boundaries 18 and 25, x 21 is 3 from the first and 4 from the second, giving 0;
    // x 22 is the reverse, giving 1. Points beyond either end take the first or last position.
    for (const Case& c : cases)
        EXPECT_EQ(e.nearest_caret(c.x, m), c.caret) << c.x;
    // 7-pixel bytes leave no point exactly between two positions; 8-pixel ones do.
    const TextMeasure even = fixed_measure(8); // positions 0, 8, 16, 24, 32
    // Each x lies halfway: 4 is as far from 0 as from 8, 12 from 8 and 16, 28 from 24 and 32. A
    // later position must be strictly nearer to win, so the results are 0, 1 and 3.
    for (const Case& c : {Case{18 + 4, 0}, Case{18 + 12, 1}, Case{18 + 28, 3}})
        EXPECT_EQ(e.nearest_caret(c.x, even), c.caret) << c.x;
    // With a proportional font: "mil" has prefixes 0, 11, 14, 17.
    e.set_text("mil", m);
    const TextMeasure p = proportional_measure();
    EXPECT_EQ(e.nearest_caret(18 + 5, p), 0);  // 5 from 0, 6 from 11
    EXPECT_EQ(e.nearest_caret(18 + 12, p), 1); // between 11 and 14, nearer 11
    EXPECT_EQ(e.nearest_caret(18 + 15, p), 2); // 1 from 14, 2 from 17
    EXPECT_EQ(e.nearest_caret(18 + 13, p), 2);
}

TEST_F(EntryLogic, PressPutsTheCaretAndDragSelects) {
    e.set_text("abcdef", m);
    e.focused = false;
    // x 25 is 7 pixels into the text, the boundary after "a", so the caret and anchor are both 1.
    // "abcdef" is 42 pixels in 44 of room, so no scrolling shifts these positions.
    EXPECT_TRUE(e.pointer_press(25, 20, 1, m));
    EXPECT_TRUE(e.focused);
    EXPECT_TRUE(e.dragging);
    EXPECT_EQ(e.caret, 1);
    EXPECT_EQ(e.anchor, 1);
    e.pointer_motion(39, 20, m);
    EXPECT_EQ(e.caret, 3);
    EXPECT_EQ(e.anchor, 1);
    e.pointer_release();
    EXPECT_FALSE(e.dragging);
    // x 60 is 42 pixels into the text and would give caret 6 if the drag were still on; staying at
    // 3 shows that the release ended it.
    e.pointer_motion(60, 20, m); // no longer dragging
    EXPECT_EQ(e.caret, 3);
    // The press is at the same x that gave caret 1 before. Now the anchor goes to 0 and the caret
    // to 6, whatever byte was hit.
    e.select_all_on_click = true;
    EXPECT_TRUE(e.pointer_press(25, 20, 1, m));
    EXPECT_EQ(e.anchor, 0);
    EXPECT_EQ(e.caret, 6);
}

// Tries another button, a point one pixel past the right edge at 70, and a disabled entry. An
// accepted press at x 25 would have set the caret to 1, so the final 2 shows that a refusal leaves
// the state alone.
TEST_F(EntryLogic, PressesThatAreRefused) {
    e.focused = false;
    EXPECT_FALSE(e.pointer_press(25, 20, 3, m));
    EXPECT_FALSE(e.pointer_press(71, 20, 1, m));
    e.enabled = false;
    EXPECT_FALSE(e.pointer_press(25, 20, 1, m));
    EXPECT_FALSE(e.focused);
    EXPECT_FALSE(e.dragging);
    EXPECT_EQ(e.caret, 2);
}

TEST_F(EntryLogic, LongTextScrollsToKeepTheCaretInside) {
    e.set_text("0123456789", m); // 70 pixels in 44 of room
    EXPECT_EQ(e.scroll_x, 26);
    EXPECT_TRUE(key(kKeyHome));
    EXPECT_EQ(e.scroll_x, 0);
    // Scrolling moves just far enough to bring the caret back inside. Six steps reach 42 pixels,
    // which still fits in 44; the seventh reaches 49 and scrolls by 5.
    for (int i = 0; i < 7; ++i)
        key(kKeyRight);
    EXPECT_EQ(e.caret, 7);
    EXPECT_EQ(e.scroll_x, 5); // 49 - 44
    for (int i = 0; i < 6; ++i)
        key(kKeyLeft);
    EXPECT_EQ(e.scroll_x, 5); // the caret at 7 pixels is still inside
    key(kKeyLeft);
    EXPECT_EQ(e.scroll_x, 0);
    e.scroll_x = -9; // never below 0
    e.ensure_visible(m);
    EXPECT_EQ(e.scroll_x, 0);
}

TEST_F(EntryLogic, TinyEntryScrollsWithoutRoom) {
    Entry tiny(nullptr, 0, 0, nullptr, nullptr, 0, 0, 4, 4); // room 4 - 16 = -12
    tiny.focused = true;
    tiny.set_text("ab", m);
    // The order of the two corrections matters when the room is negative. The right-hand one gives
    // 14 + 12 = 26, and the left-hand one must follow to bring it back to 14, the caret's own
    // position. The other way round the text would stay scrolled past its caret.
    EXPECT_EQ(tiny.scroll_x, 14); // pushed to 26 for the room, then back to the caret
    EXPECT_TRUE(tiny.key(kKeyHome, "", m));
    EXPECT_EQ(tiny.scroll_x, 0);
}

// The bytes a layout draws as "c@x" (the character shown and its left edge), space-separated.
std::string drawn(const EntryLayout& placed) {
    std::string out;
    for (const EntryGlyph& g : placed.glyphs) {
        if (!out.empty()) out += ' ';
        out += g.shown;
        // to_string yields a std::string, so '@' is joined to it as text. Added to the bare int,
        // the character would turn into a number.
        out += '@' + std::to_string(g.x);
    }
    return out;
}

// The entry of EntryLogic (10..70 x 10..34, padding 8, 7 pixels a byte): text from x 18, and
// bytes drawn when some of them lies within 13..67.
TEST_F(EntryLogic, LayoutPlacesBytesSelectionAndCaret) {
    const std::string longer = "abcdefghijklmnop"; // 112 pixels
    const Rect none{};
    // The cases name just what differs from these defaults. Designated initialisers must follow
    // the order of declaration, so moving a member here means reordering the cases too.
    struct Case {
        const char* what;
        std::string text;
        int scroll_x = 0;
        int caret = 0;
        std::optional<int> anchor = std::nullopt; // none: at the caret
        int align = 0;
        bool password = false;
        bool reveal = false;
        bool focused = true;
        bool enabled = true;
        bool hide_selection = false;
        bool proportional = false;
        std::string drawn;
        // The boundary itself: text start plus prefix width minus scroll. Caret 3 scrolled by 24
        // gives 18 + 21 - 24 = 15.
        int caret_x = 0;
        bool caret_shown = true;
        // The expected box is already cut to 13..67. Bytes 0 to 10 scrolled by 24 span -6..64,
        // which leaves 13..64, 51 wide; bytes 0 to 16 reach 106 and are cut at 67, 54 wide. An
        // empty Rect means no selection.
        Rect selection = {};
    } cases[] = {
        {.what = "empty", .text = "", .drawn = "", .caret_x = 18},
        {.what = "caret at the start", .text = "20", .drawn = "2@18 0@25", .caret_x = 18},
        {.what = "caret at the end", .text = "20", .caret = 2, .drawn = "2@18 0@25", .caret_x = 32},
        {.what = "caret beyond the text is taken at its end",
         .text = "20",
         .caret = 9,
         .anchor = -5,
         .drawn = "2@18 0@25",
         .caret_x = 32,
         .selection = {18, 14, 14, 16}},
        {.what = "centred",
         .text = "20",
         .caret = 2,
         .align = 1,
         .drawn = "2@33 0@40",
         .caret_x = 47},
        {.what = "right",
         .text = "20",
         .caret = 2,
         .align = 2,
         .drawn = "2@48 0@55",
         .caret_x = 62},
        {.what = "right, wider than the room: from the left, a byte at the edge left out",
         .text = "abcdefgh",
         .align = 2,
         .drawn = "a@18 b@25 c@32 d@39 e@46 f@53 g@60",
         .caret_x = 18},
        {.what = "proportional widths",
         .text = "wil",
         .caret = 3,
         .proportional = true,
         .drawn = "w@18 i@29 l@32",
         .caret_x = 35},
        {.what = "password masked",
         .text = "ab",
         .password = true,
         .drawn = "*@18 *@25",
         .caret_x = 18},
        {.what = "password revealed",
         .text = "ab",
         .password = true,
         .reveal = true,
         .drawn = "a@18 b@25",
         .caret_x = 18},
        {.what = "scrolled: bytes partly outside the room at both ends are drawn",
         .text = longer,
         .scroll_x = 24,
         .caret = 3,
         .drawn = "c@8 d@15 e@22 f@29 g@36 h@43 i@50 j@57 k@64",
         .caret_x = 15},
        {.what = "scrolled: a byte ending on the room's edge is left out",
         .text = "abcdef",
         .scroll_x = 26,
         .caret = 6,
         .drawn = "d@13 e@20 f@27",
         .caret_x = 34},
        {.what = "selection scrolled out on the left is kept to the room",
         .text = longer,
         .scroll_x = 24,
         .caret = 10,
         .anchor = 0,
         .drawn = "c@8 d@15 e@22 f@29 g@36 h@43 i@50 j@57 k@64",
         .caret_x = 64,
         .selection = {13, 14, 51, 16}},
        {.what = "unfocused: the selection shows at both ends of the room, no caret",
         .text = longer,
         .scroll_x = 24,
         .caret = 16,
         .anchor = 0,
         .focused = false,
         .drawn = "c@8 d@15 e@22 f@29 g@36 h@43 i@50 j@57 k@64",
         .caret_x = 106,
         .caret_shown = false,
         .selection = {13, 14, 54, 16}},
        {.what = "unfocused with hide_selection: no selection",
         .text = "20",
         .caret = 2,
         .anchor = 0,
         .focused = false,
         .hide_selection = true,
         .drawn = "2@18 0@25",
         .caret_x = 32,
         .caret_shown = false},
        {.what = "disabled: no caret",
         .text = "20",
         .caret = 2,
         .enabled = false,
         .drawn = "2@18 0@25",
         .caret_x = 32,
         .caret_shown = false},
    };
    for (const Case& c : cases) {
        // Fields are set directly because set_text would move the caret to the end and scroll to
        // it. The same entry serves all cases, so each field a case can change has to be written
        // every time.
        e.text = c.text;
        e.scroll_x = c.scroll_x;
        e.caret = c.caret;
        e.anchor = c.anchor.value_or(c.caret);
        e.align = c.align;
        e.password = c.password;
        e.reveal_password = c.reveal;
        e.focused = c.focused;
        e.enabled = c.enabled;
        e.hide_selection = c.hide_selection;
        const EntryLayout placed = e.layout(c.proportional ? proportional_measure() : m);
        EXPECT_EQ(drawn(placed), c.drawn) << c.what;
        // index is the byte's place in the entry's text, not in the glyph list: scrolled by 24,
        // the first glyph is "c" with index 2.
        for (const EntryGlyph& g : placed.glyphs)
            EXPECT_EQ(g.shown, c.password && !c.reveal ? '*' : c.text[g.index]) << c.what;
        EXPECT_EQ(placed.caret, c.caret_shown) << c.what;
        // The caret stands in the column before the boundary, between the glyphs.
        EXPECT_EQ(placed.caret_x, c.caret_x - 1) << c.what;
        EXPECT_EQ(placed.selection, !(c.selection == none)) << c.what;
        EXPECT_EQ(placed.selection ? placed.selection_box : none, c.selection) << c.what;
    }
}

// A long text scrolled by the keys: the caret sits at the room's right end after End, at the
// text's start after Home, and the bytes drawn follow.
TEST_F(EntryLogic, LayoutFollowsTheScrollAtBothEnds) {
    e.set_text("abcdefghijklmnop", m); // 112 pixels in 44: scrolled by 68
    EntryLayout placed = e.layout(m);
    EXPECT_EQ(placed.caret_x, 70 - 8 - 1);
    // "j" starts at 18 + 63 - 68 = 13 and is drawn. "i" would span 6..13, and merely touching the
    // edge is not enough.
    EXPECT_EQ(drawn(placed), "j@13 k@20 l@27 m@34 n@41 o@48 p@55");
    ASSERT_TRUE(key(kKeyHome));
    // A layout is a snapshot, so it has to be asked for again after Home has changed the scroll.
    placed = e.layout(m);
    EXPECT_EQ(placed.caret_x, 17);
    EXPECT_EQ(drawn(placed), "a@18 b@25 c@32 d@39 e@46 f@53 g@60");
}

} // namespace
