// Button and check button without a display: clicks, keys, toggles, callbacks and geometry.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/button.h"
#include "widgets/check_button.h"

namespace {

// Drives buttons and check buttons through their input methods and checks the return values,
// public state and callbacks. The two makers pass a null display and font registry, so the tests
// never draw; they place the widget at (10, 10), which fixes the coordinates used below. A return
// value of true means that the widget took the event, which is separate from whether it clicked.
// Press and release form a pair: the press sets focused and pressed, and the release clears
// pressed and decides on the click. Check buttons add on_toggled, which runs before on_click.
Button make_button(int w = 80, int h = 30) {
    return Button(nullptr, 0, 0, nullptr, nullptr, 10, 10, w, h);
}

CheckButton make_check(int w = 120, int h = 24) {
    return CheckButton(nullptr, 0, 0, nullptr, nullptr, 10, 10, w, h);
}

TEST(ButtonInput, PressAndReleaseOnItClicks) {
    Button b = make_button();
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    EXPECT_TRUE(b.pointer_press(20, 20, 1));
    EXPECT_TRUE(b.focused);
    EXPECT_TRUE(b.pressed);
    EXPECT_TRUE(b.pointer_release(21, 21, 1));
    EXPECT_FALSE(b.pressed);
    EXPECT_EQ(clicks, 1);
}

// A press claims the matching release wherever the pointer has gone by then. The release ends the
// pressed state but clicks only over the button, so a user can back out by dragging away; the
// focus gained by the press stays.
TEST(ButtonInput, ReleaseOffTheButtonIsTakenWithoutAClick) {
    Button b = make_button();
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    ASSERT_TRUE(b.pointer_press(20, 20, 1));
    EXPECT_TRUE(b.pointer_release(300, 300, 1));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.pressed);
    EXPECT_TRUE(b.focused);
}

// A release counts only after a press, and only for button 1. Releasing button 3 midway must not
// end the press, or the later release of button 1 would be lost.
TEST(ButtonInput, ReleasesThatAreNotTaken) {
    Button b = make_button();
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    EXPECT_FALSE(b.pointer_release(20, 20, 1)); // never pressed
    ASSERT_TRUE(b.pointer_press(20, 20, 1));
    EXPECT_FALSE(b.pointer_release(20, 20, 3)); // another button leaves it pressed
    EXPECT_TRUE(b.pressed);
    EXPECT_EQ(clicks, 0);
}

// enabled is tested at the press alone, so a press that was accepted completes its click.
TEST(ButtonInput, DisabledBetweenPressAndReleaseStillClicks) {
    Button b = make_button();
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    ASSERT_TRUE(b.pointer_press(20, 20, 1));
    b.enabled = false;
    EXPECT_TRUE(b.pointer_release(20, 20, 1));
    EXPECT_EQ(clicks, 1);
}

// Unlike enabled, visible matters again at the release: a hidden button still takes it, since it
// owns the press, but does not click.
TEST(ButtonInput, HiddenBetweenPressAndReleaseDoesNotClick) {
    Button b = make_button();
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    ASSERT_TRUE(b.pointer_press(20, 20, 1));
    b.visible = false;
    EXPECT_TRUE(b.pointer_release(20, 20, 1));
    EXPECT_EQ(clicks, 0);
}

// Each case breaks one condition of an otherwise good press. The button spans x from 10 to 10 + 80
// = 90, so 91 lies just outside.
TEST(ButtonInput, PressesThatAreRefusedChangeNothing) {
    struct Case {
        const char* what;
        bool visible, enabled;
        int x, y, button;
    } cases[] = {
        {"disabled", true, false, 20, 20, 1}, {"hidden", false, true, 20, 20, 1},
        {"outside", true, true, 91, 20, 1},   {"button 3", true, true, 20, 20, 3},
        {"wheel", true, true, 20, 20, 5},
    };
    for (const Case& c : cases) {
        // A fresh button per case keeps focus or a press from leaking into the next one.
        Button b = make_button();
        b.visible = c.visible;
        b.enabled = c.enabled;
        EXPECT_FALSE(b.pointer_press(c.x, c.y, c.button)) << c.what;
        EXPECT_FALSE(b.focused) << c.what;
        EXPECT_FALSE(b.pressed) << c.what;
    }
}

// Return and space click at once on the key press. The keypad's Enter is left alone here, although
// an entry activates on it.
TEST(ButtonInput, KeysClickOnlyWhenFocusedAndEnabled) {
    struct Case {
        const char* what;
        bool focused, enabled;
        KeySym key;
        bool taken;
    } cases[] = {
        {"Return", true, true, kKeyReturn, true},
        {"space", true, true, kKeySpace, true},
        {"keypad Enter", true, true, kKeyKeypadEnter, false},
        {"letter", true, true, 'a', false},
        {"not focused", false, true, kKeyReturn, false},
        {"disabled", true, false, kKeySpace, false},
    };
    for (const Case& c : cases) {
        Button b = make_button();
        b.focused = c.focused;
        b.enabled = c.enabled;
        int clicks = 0;
        b.on_click = [&] { ++clicks; };
        EXPECT_EQ(b.key(c.key), c.taken) << c.what;
        EXPECT_EQ(clicks, c.taken ? 1 : 0) << c.what;
    }
}

// A result code other than 0 is copied to result and raises result_ready; with code 0 a click
// touches neither.
TEST(ButtonInput, ResultCodeIsRecordedByClicksWithACode) {
    Button b = make_button();
    b.click(); // no callable: nothing to call, nothing thrown
    EXPECT_FALSE(b.result_ready);
    b.result_code = 7;
    b.click();
    EXPECT_TRUE(b.result_ready);
    EXPECT_EQ(b.result, 7);
    b.result_code = 0;
    // Set by hand to a value no click here would store, so that an overwrite would show.
    b.result = 3;
    b.click(); // a click with code 0 leaves the recorded result alone
    EXPECT_TRUE(b.result_ready);
    EXPECT_EQ(b.result, 3);
}

// The frame lies 1 pixel inside the edge and the mark 3, so they lose 2 and 6 pixels of each
// dimension: 80 x 30 gives 78 x 28 and 74 x 24. Frame sizes stop at 0 instead of going negative,
// while a mark without at least one pixel each way is absent.
TEST(ButtonGeometry, FramesInsideTheEdge) {
    struct Case {
        int w, h;
        Rect frame;
        std::optional<Rect> mark;
    } cases[] = {
        {80, 30, {11, 11, 78, 28}, Rect{13, 13, 74, 24}},
        {7, 7, {11, 11, 5, 5}, Rect{13, 13, 1, 1}},
        {6, 30, {11, 11, 4, 28}, std::nullopt}, // narrower than 7: no focus mark
        {30, 5, {11, 11, 28, 3}, std::nullopt},
        {2, 1, {11, 11, 0, 0}, std::nullopt},
        {0, 0, {11, 11, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Button b = make_button(c.w, c.h);
        EXPECT_EQ(b.highlight_frame(), c.frame) << c.w << "x" << c.h;
        EXPECT_EQ(b.focus_mark(), c.mark) << c.w << "x" << c.h;
    }
}

// Records the calls a check button makes, in order.
struct CheckCalls {
    std::vector<std::string> calls;
    // Both callbacks capture this, so the log must stay at its address for as long as the button
    // may call them.
    void attach(CheckButton& c) {
        c.on_toggled = [this](bool v) { calls.push_back(v ? "toggled on" : "toggled off"); };
        c.on_click = [this] { calls.push_back("click"); };
    }
};

// set_checked() reports through on_toggled but never through on_click, which is kept for user
// actions. A new check button starts out checked, so setting true is no change.
TEST(CheckButtonState, SetCheckedCallsOnlyOnAChange) {
    CheckButton c = make_check();
    EXPECT_TRUE(c.checked);
    CheckCalls log;
    log.attach(c);
    c.set_checked(true);
    EXPECT_TRUE(log.calls.empty());
    c.mixed = true;
    c.set_checked(false);
    EXPECT_FALSE(c.checked);
    EXPECT_FALSE(c.mixed);
    EXPECT_EQ(log.calls, std::vector<std::string>{"toggled off"});
}

// Setting the value it already has returns without effect, so it cannot be used to clear mixed.
TEST(CheckButtonState, SetCheckedWithTheSameValueKeepsMixed) {
    CheckButton c = make_check();
    c.mixed = true;
    c.set_checked(true);
    EXPECT_TRUE(c.mixed);
}

// The toggle flips checked, not the mixed look: checked and mixed becomes unchecked and plain.
TEST(CheckButtonState, UserToggleReportsTheNewStateThenTheClick) {
    CheckButton c = make_check();
    CheckCalls log;
    log.attach(c);
    c.mixed = true;
    c.toggle();
    EXPECT_FALSE(c.checked);
    EXPECT_FALSE(c.mixed);
    c.toggle();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"toggled off", "click", "toggled on", "click"}));
}

// Starting from checked, the completed click, Return and space flip the state to off, on and off
// again.
TEST(CheckButtonState, PointerAndKeys) {
    CheckButton c = make_check();
    CheckCalls log;
    log.attach(c);
    EXPECT_FALSE(c.key(kKeySpace)); // not focused yet
    EXPECT_TRUE(c.pointer_press(15, 15, 1));
    EXPECT_TRUE(c.pressed);
    EXPECT_TRUE(c.pointer_release(500, 500, 1)); // released outside: no toggle
    EXPECT_FALSE(c.pressed);
    EXPECT_TRUE(c.checked);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(c.pointer_press(15, 15, 1));
    EXPECT_TRUE(c.pointer_release(16, 16, 1));
    EXPECT_FALSE(c.checked);
    EXPECT_TRUE(c.key(kKeyReturn));
    EXPECT_TRUE(c.key(kKeySpace));
    EXPECT_FALSE(c.key(kKeyKeypadEnter));
    EXPECT_FALSE(c.checked);
    c.enabled = false;
    EXPECT_FALSE(c.key(kKeySpace)); // focused but disabled
    EXPECT_FALSE(c.pointer_press(15, 15, 1));
    EXPECT_FALSE(c.checked);
    // Three toggles with two calls each; the refused and abandoned events added none.
    EXPECT_EQ(log.calls.size(), 6u);
}

// The box is 15 pixels square. On the left it starts at left + 2 = 12 and the caption at left + 23
// = 33; on the right it starts at 130 - 17 = 113 and the caption at 12. Vertically it is centred:
// height 24 gives 10 + (24 - 15) / 2 = 14, and centre_y is 7 below that. For height 4 the division
// gives -5, hence box_y 5.
TEST(CheckButtonGeometry, BoxLeftOrRight) {
    struct Case {
        int box_on_right, h;
        CheckGeometry g;
    } cases[] = {
        // left 10, top 10, width 120: right 130.
        {0, 24, {12, 14, 27, 33, 21}},  {1, 24, {113, 14, 128, 12, 21}},
        {2, 24, {12, 14, 27, 33, 21}}, // any value but 1 puts the box on the left
        {-1, 24, {12, 14, 27, 33, 21}}, {0, 15, {12, 10, 27, 33, 17}},
        {0, 4, {12, 5, 27, 33, 12}}, // lower than the box: it rises above top
    };
    for (const Case& c : cases) {
        CheckButton b = make_check(120, c.h);
        b.box_on_right = c.box_on_right;
        const CheckGeometry g = b.geometry();
        EXPECT_EQ(g.box_x, c.g.box_x) << c.box_on_right << " " << c.h;
        EXPECT_EQ(g.box_y, c.g.box_y) << c.box_on_right << " " << c.h;
        EXPECT_EQ(g.mark_right, c.g.mark_right) << c.box_on_right;
        EXPECT_EQ(g.caption_x, c.g.caption_x) << c.box_on_right;
        EXPECT_EQ(g.centre_y, c.g.centre_y) << c.h;
    }
}

} // namespace
