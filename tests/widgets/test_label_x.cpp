// Label painting on a real server: text and disabled colours, the selection highlight, lines
// dropped at the bottom, the styled padding and the requests a draw sends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/label.h"

#include "tests/widgets/widget_fixture.h"

namespace {

using namespace widgettest;

const Rgb kGrey{140, 140, 140};
const Rgb kHighlight{160, 190, 230};

class LabelPaint : public WidgetCanvas {};

TEST_F(LabelPaint, TextInTheStyleColourOrGreyedOutWhenDisabled) {
    Label l = make<Label>(20, 20, 200, 20);
    l.set_text("Hello");
    l.draw();
    // Line height 15 centred in 20: top 22, baseline 33; x = 20 + 2.
    const int end = 22 + tw("Hello");
    EXPECT_GT(count(kText, 22, 22, end, 37), 10);
    EXPECT_EQ(painted_outside(22, 22, end, 37), 0);
    canvas().clear(kBackdrop);
    l.enabled = false;
    l.draw();
    EXPECT_EQ(count(kText, 0, 0, kCanvasWidth, kCanvasHeight), 0);
    EXPECT_GT(count(kGrey, 22, 22, end, 37), 10);
    // A slot changed after construction shows at the next draw.
    l.disabled_colour = {250, 0, 0};
    l.draw();
    EXPECT_GT(count({250, 0, 0}, 22, 22, end, 37), 10);
}

TEST_F(LabelPaint, SelectionHighlightSitsUnderTheSelectedBytes) {
    Label l = make<Label>(20, 20, 200, 15);
    l.set_text("abcdef");
    l.selectable = true;
    l.sel_start = 1;
    l.sel_end = 3;
    l.draw();
    // From 22 + width("a"), width("bc") wide; rows 21..33. Text pixels cover some of it.
    const int x0 = 22 + tw("a"), x1 = x0 + tw("bc");
    const int area = (x1 - x0) * 13;
    EXPECT_EQ(count(kHighlight, x0, 21, x1, 34) + count(kText, x0, 21, x1, 34), area);
    EXPECT_GT(count(kHighlight, x0, 21, x1, 34), area / 2);
    EXPECT_EQ(count(kHighlight, 0, 0, kCanvasWidth, kCanvasHeight),
              count(kHighlight, x0, 21, x1, 34));
}

TEST_F(LabelPaint, SelectionBeyondTheTextPaintsNoHighlight) {
    Label l = make<Label>(20, 20, 200, 15);
    l.set_text("abc");
    l.selectable = true;
    l.sel_start = 10;
    l.sel_end = 12;
    l.draw();
    EXPECT_EQ(count(kHighlight, 0, 0, kCanvasWidth, kCanvasHeight), 0);
    l.sel_start = 2;
    l.draw(); // cut at the text's end: "c" only
    EXPECT_EQ(count(kHighlight, 0, 0, kCanvasWidth, kCanvasHeight) +
                  count(kText, 22 + tw("ab"), 21, 22 + tw("abc"), 34),
              tw("c") * 13);
}

TEST_F(LabelPaint, LinesThatDoNotFitAreDroppedAtTheBottom) {
    Label l = make<Label>(20, 20, 4 + tw("one two"), 40);
    l.wrap = true;
    l.v_align = 0.0;
    l.set_text("one two three four");
    ASSERT_EQ(l.lines(), (std::vector<std::string>{"one two", "three", "four"}));
    l.draw(); // two lines of 15 fit in 40
    EXPECT_GT(count(kText, 22, 20, l.right, 35), 0);
    EXPECT_GT(count(kText, 22, 35, l.right, 50), 0);
    EXPECT_EQ(count(kText, 0, 50, kCanvasWidth, kCanvasHeight), 0);
    // A line height above the label's height paints nothing; equal to it paints the line.
    canvas().clear(kBackdrop);
    Label low = make<Label>(20, 100, 100, 14);
    low.set_text("low");
    low.draw();
    Label exact = make<Label>(20, 150, 100, 15);
    exact.set_text("exact");
    exact.draw();
    EXPECT_EQ(count(kText, 0, 90, kCanvasWidth, 130), 0);
    EXPECT_GT(count(kText, 0, 150, kCanvasWidth, 165), 0);
}

TEST_F(LabelPaint, StyledLabelKeepsTheTextPadding) {
    use_theme("github-light");
    Label l = make<Label>(20, 20, 200, 20);
    l.set_text("Hello");
    l.draw();
    const Rgb text = theme_color_or(kSlotText, {});
    EXPECT_EQ(count(text, 0, 0, 20 + 14, kCanvasHeight), 0);
    EXPECT_GT(count(text, 34, 20, 80, 40), 10);
}

TEST_F(LabelPaint, DrawSendsTheGcChangesAndOneStringPerLine) {
    Label l = make<Label>(20, 20, 200, 60);
    l.wrap = true;
    l.set_text("one two three four five six seven eight nine ten eleven twelve");
    l.draw(); // colours and widths cached from here on
    const std::size_t n = l.lines().size();
    ASSERT_EQ(n, 3u); // all of them fit in 60 pixels
    XSync(d(), False);
    const unsigned long before = XNextRequest(d());
    l.draw();
    // One string request per line. The GC already holds the font and colour, so Xlib sends no
    // GC change, and XFlush sends nothing of its own.
    EXPECT_EQ(drawtest::requests_since(d(), before), n);
}

} // namespace
