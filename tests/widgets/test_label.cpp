// Label without a display: mnemonics, wrapping, placement, dropped lines and the selection.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/label.h"

#include "tests/widgets/measures.h"

namespace {

using widgettest::fixed_measure;
using Lines = std::vector<std::string>;

// Fixes the label's left edge at 10 and its top at 20, the base of the expected positions in the
// layout tests: with padding 2, text aligned left starts at x 12.
Label make(int w, int h) {
    return Label(nullptr, 0, 0, nullptr, nullptr, 10, 20, w, h);
}

// Later tests lean on these defaults: those that leave v_align alone expect a centred block, and
// -1 in both selection ends stands for no selection.
TEST(LabelText, Defaults) {
    const Label l = make(100, 20);
    EXPECT_EQ(l.class_name, "GtkLabel");
    EXPECT_EQ(l.text, "Label");
    EXPECT_EQ(l.sel_start, -1);
    EXPECT_EQ(l.sel_end, -1);
    EXPECT_DOUBLE_EQ(l.v_align, 0.5);
    EXPECT_TRUE(l.mnemonics);
}

TEST(LabelText, Mnemonics) {
    // Pairs are taken from the left: in "&&&" the first two make one "&" and the third, left
    // alone, is dropped. Control and non-ASCII bytes pass through unchanged.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Save && &Quit", "Save & Quit"},
        {"ends in &", "ends in "},
        {"&&&", "&"},
        {"&", ""},
        {"", ""},
        {"a&&&&b", "a&&b"},
        {"&&", "&"},
        {"x\x01&\xff", "x\x01\xff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip_mnemonics(c.text), c.shown) << c.text;
    // With the flag off, lines() must return the text with its ampersands intact.
    Label l = make(200, 20);
    l.set_text("Save && &Quit");
    l.mnemonics = false;
    EXPECT_EQ(l.lines(fixed_measure(), 2), Lines{"Save && &Quit"});
}

TEST(LabelText, WrapIsGreedyAtSingleSpaces) {
    // Free width 100 - 2 x 2 = 96 pixels: 13 bytes of 7 pixels fit, 14 do not.
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {""}},
        {"one two three", {"one two three"}},
        {"one two three four", {"one two three", "four"}},
        {"a  b", {"a  b"}}, // two spaces in a row: an empty word, kept while it fits
        {"abcdefghijklmnopq xy", {"abcdefghijklmnopq", "xy"}}, // a long word stays whole
        {"aaaaaa bbbbbb cccccc", {"aaaaaa bbbbbb", "cccccc"}},
        {" lead", {"lead"}}, // the empty first word gives way to the next
        {"trail ", {"trail "}},
    };
    // "one two three" measures 13 x 7 = 91 and fits in 96, while adding " four" makes 126 and
    // starts a new line. An empty word at the end is kept as a trailing space, unlike one at the
    // start.
    for (const Case& c : cases) {
        Label l = make(100, 200);
        l.wrap = true;
        l.set_text(c.text);
        EXPECT_EQ(l.lines(fixed_measure(), 2), c.lines) << c.text;
    }
}

TEST(LabelText, LinesOfADisabledLabelNeedNoDisplay) {
    // Without a registry: 8 pixels per byte and the flat padding of 2.
    Label l = make(4 + 8 * 5, 40);
    l.enabled = false;
    l.wrap = true;
    l.set_text("aa bb cc");
    // "aa bb" takes 5 x 8 = 40 pixels, exactly the free width, so a line equal to the room still
    // fits. The parentheses round the list keep the preprocessor from splitting the macro's
    // arguments at its comma.
    EXPECT_EQ(l.lines(), (Lines{"aa bb", "cc"}));
}

TEST(LabelText, WrapWithNoRoomPutsEveryWordOnItsOwnLine) {
    // The free width is 3 - 2 x 2 = -1, so no word fits, yet none may be lost or cut.
    Label l = make(3, 200);
    l.wrap = true;
    l.set_text("a b c");
    EXPECT_EQ(l.lines(fixed_measure(), 2), (Lines{"a", "b", "c"}));
}

TEST(LabelLayoutTest, AlignmentByFractions) {
    // 100 wide, pad 2: free width 96; "abcd" is 28 pixels, so 68 pixels are free.
    struct Case {
        // There is no vertical padding: a 15-pixel line in 30 leaves 15 free, and a fraction of
        // 0.5 gives 7.5, cut to 7.
        double h, v;
        int x, top;
    } cases[] = {
        {0.0, 0.0, 12, 20},
        {0.5, 0.5, 12 + 34, 20 + 7},
        {1.0, 1.0, 12 + 68, 20 + 15},
        {0.25, 0.3, 12 + 17, 20 + 4}, // truncations: 17.0 and 4.5
    };
    for (const Case& c : cases) {
        Label l = make(100, 30);
        l.set_text("abcd");
        l.h_align = c.h;
        l.v_align = c.v;
        const LabelLayout out = l.layout(fixed_measure(), 2, 15);
        // An assertion that stops the test, because the next lines index the first element.
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(out.lines[0].x, c.x) << c.h;
        EXPECT_EQ(out.lines[0].top, c.top) << c.v;
    }
}

TEST(LabelLayoutTest, WideLineStartsAtThePaddingWhateverTheAlignment) {
    Label l = make(50, 20);
    l.set_text("a line far wider than the label");
    // The text is 31 x 7 = 217 pixels in a free width of 50 - 28 = 22. Without a lower limit on
    // the offset, right alignment would start it 195 pixels left of the padding.
    l.h_align = 1.0;
    const LabelLayout out = l.layout(fixed_measure(), 14, 15);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].x, 10 + 14);
}

TEST(LabelLayoutTest, LinesAreDroppedAtTheBottomOnly) {
    // Five lines of 15 pixels in 40: the block is 75 high and starts 17 above top when
    // centred, so lines 0 (-17) and 1 (-2) sit above top and show, and 2 (13) fits too.
    Label l = make(30, 40);
    // The free width is 26, so "aa" (14) fits and "aa bb" (35) does not: each word becomes a line.
    l.wrap = true;
    l.set_text("aa bb cc dd ee");
    const LabelLayout centred = l.layout(fixed_measure(), 2, 15);
    ASSERT_EQ(centred.lines.size(), 3u);
    EXPECT_EQ(centred.lines[0].text, "aa");
    EXPECT_EQ(centred.lines[0].top, 20 - 17);
    EXPECT_EQ(centred.lines[2].top, 20 + 13);
    l.v_align = 0.0;
    const LabelLayout topped = l.layout(fixed_measure(), 2, 15);
    ASSERT_EQ(topped.lines.size(), 2u); // 20..35, 35..50; the third would end at 65 > 60
    EXPECT_EQ(topped.lines[1].text, "bb");
}

TEST(LabelLayoutTest, LineAsHighAsTheLabelShowsOneHigherDoesNot) {
    Label l = make(100, 15);
    EXPECT_EQ(l.layout(fixed_measure(), 2, 15).lines.size(), 1u);
    // Centring gives (15 - 16) / 2, cut to 0, so the line would end at 16 in a label 15 high.
    EXPECT_EQ(l.layout(fixed_measure(), 2, 16).lines.size(), 0u);
    Label empty = make(0, 0);
    EXPECT_TRUE(empty.layout(fixed_measure(), 2, 14).lines.empty());
}

TEST(LabelLayoutTest, SelectionHighlight) {
    struct Case {
        const char* what;
        const char* text;
        int start, end;
        bool selectable, wrap, shown;
        // The box starts one pixel below the line's top and is two shorter than the line, hence 21
        // and 13. An end past the text is cut to its length: in "abc", 1 to 12 covers "bc", 14
        // pixels. "abc def" wraps in the free 36 pixels, and although only its first line fits the
        // height, there is still no highlight.
        Rect box;
    } cases[] = {
        {"middle", "abcdef", 1, 3, true, false, true, {12 + 7, 21, 14, 13}},
        {"not selectable", "abcdef", 1, 3, false, false, false, {}},
        {"empty range", "abcdef", 2, 2, true, false, false, {}},
        {"inverted", "abcdef", 4, 2, true, false, false, {}},
        {"negative start", "abcdef", -1, 3, true, false, false, {}},
        {"end past the text", "abc", 1, 12, true, false, true, {12 + 7, 21, 14, 13}},
        {"both past the text", "abc", 10, 12, true, false, true, {12 + 21, 21, 0, 13}},
        {"two lines", "abc def", 0, 2, true, true, false, {}},
        // Widths are those of the stored text, so "&" counts.
        {"mnemonic", "&abc", 0, 2, true, false, true, {12, 21, 14, 13}},
    };
    for (const Case& c : cases) {
        Label l = make(c.wrap ? 40 : 200, 15);
        l.wrap = c.wrap;
        l.set_text(c.text);
        l.selectable = c.selectable;
        l.sel_start = c.start;
        l.sel_end = c.end;
        const LabelLayout out = l.layout(fixed_measure(), 2, 15);
        EXPECT_EQ(out.highlight, c.shown) << c.what;
        // Cases without a highlight leave the expected box empty, so it is compared only when one
        // is shown.
        if (c.shown) {
            EXPECT_EQ(out.highlight_box, c.box) << c.what;
        }
    }
}

TEST(LabelLayoutTest, SetTextClearsTheSelection) {
    Label l = make(200, 15);
    l.selectable = true;
    l.sel_start = 0;
    l.sel_end = 3;
    // Offsets kept from the old text would mark bytes 0 to 3 of the new one.
    l.set_text("new text");
    EXPECT_EQ(l.sel_start, -1);
    EXPECT_EQ(l.sel_end, -1);
    EXPECT_FALSE(l.layout(fixed_measure(), 2, 15).highlight);
}

} // namespace
