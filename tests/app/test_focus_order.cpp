// Where Tab and Shift+Tab take the keyboard focus, without a display.
#include "app/focus_order.h"

#include <gtest/gtest.h>

// Positions are indexes into the vector of flags, and -1 stands for no focus.
TEST(FocusOrder, TabAndShiftTabWalkWrapAndPassOverWhatCannotTakeTheFocus) {
    const std::vector<bool> all(7, true);
    // Controls 1 and 5 (say, a disabled check box and a hidden graph) cannot take it.
    const std::vector<bool> gaps = {true, false, true, true, true, false, true};
    // can_focus is a reference, so the vectors must outlive the table.
    struct Case {
        const char* name;
        const std::vector<bool>& can_focus;
        int current;
        bool backward;
        int next;
    };
    // From 4 in gaps, Tab finds 5 false and lands on 6, the last index, without wrapping.
    const Case cases[] = {
        {"Tab from none: the first", all, -1, false, 0},
        {"Shift+Tab from none: the last", all, -1, true, 6},
        {"Tab", all, 2, false, 3},
        {"Shift+Tab", all, 2, true, 1},
        {"Tab from the last wraps", all, 6, false, 0},
        {"Shift+Tab from the first wraps", all, 0, true, 6},
        {"Tab passes over", gaps, 0, false, 2},
        {"Shift+Tab passes over", gaps, 2, true, 0},
        {"Tab passes over before wrapping", gaps, 4, false, 6},
        {"a current that cannot take it any more still moves on", gaps, 5, false, 6},
        {"a current beyond the order counts as none", all, 9, false, 0},
    };
    for (const Case& c : cases) {
        // Names the row in a failure; EXPECT_EQ lets the later rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_focus(c.can_focus, c.current, c.backward), c.next);
    }
}

TEST(FocusOrder, OneOrNoControlThatCanTakeTheFocus) {
    const std::vector<bool> one = {false, false, true, false};
    for (bool backward : {false, true}) {
        EXPECT_EQ(next_focus(one, -1, backward), 2);
        // The search has to come round to its start: forward it meets 3, 0 and 1, all false, then
        // 2 again.
        EXPECT_EQ(next_focus(one, 2, backward), 2); // it keeps the focus
        // Forward passes over 1; backward wraps to 3, then reaches 2.
        EXPECT_EQ(next_focus(one, 0, backward), 2);
        // With every flag false the search must still end, giving -1.
        EXPECT_EQ(next_focus(std::vector<bool>(4, false), 1, backward), -1);
        EXPECT_EQ(next_focus({}, -1, backward), -1);
    }
}
