// The "Top:" field's states: what it takes, what it refuses and why, and what it shows after.
#include "app/top_field.h"

#include <gtest/gtest.h>

TEST(TopField, TextsAreJudgedAsWholeRowCountsFromOneTo128) {
    struct Case {
        const char* text;
        bool ok;
        int value;
        const char* reason;
    };
    const Case cases[] = {
        {"1", true, 1, ""},
        {"128", true, 128, ""},
        {"  7 ", true, 7, ""},
        {"+5", true, 5, ""},
        {"007", true, 7, ""},
        {"", false, 0, "Top: needs a number of rows from 1 to 128"},
        {"   ", false, 0, "Top: needs a number of rows from 1 to 128"},
        {"0", false, 0, "Top: 0 is outside 1 to 128"},
        {"-5", false, 0, "Top: -5 is outside 1 to 128"},
        {"129", false, 0, "Top: 129 is outside 1 to 128"},
        {"320", false, 0, "Top: 320 is outside 1 to 128"},
        {"99999999999999999999", false, 0, "Top: 99999999999999999999 is outside 1 to 128"},
        {"abc", false, 0, "Top: \"abc\" is not a number of rows (1 to 128)"},
        {"12a", false, 0, "Top: \"12a\" is not a number of rows (1 to 128)"},
        {"1.5", false, 0, "Top: \"1.5\" is not a number of rows (1 to 128)"},
        {"-", false, 0, "Top: \"-\" is not a number of rows (1 to 128)"},
        {"1 2", false, 0, "Top: \"1 2\" is not a number of rows (1 to 128)"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false, 0,
         "Top: \"xxxxxxxxxxxxxxxxxxxxxxxx...\" is not a number of rows (1 to 128)"},
    };
    for (const Case& c : cases) {
        int value = -1;
        std::string reason = "stale";
        EXPECT_EQ(judge_top_text(c.text, value, reason), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

TEST(TopField, TheLimitChangesOnlyWhenAValidValueIsApplied) {
    // Each step: what is typed (null: nothing), whether it is applied, then the field.
    struct Step {
        const char* typed;
        bool apply;
        int applied;
        const char* shown;
        bool refused;
        bool changed;
    };
    const Step steps[] = {
        {"5", false, 20, "5", false, false},     // typing alone takes nothing
        {nullptr, true, 5, "5", false, true},    // Return takes it
        {"abc", true, 5, "abc", true, false},    // refused: the limit stays, the text too
        {"ab", false, 5, "ab", true, false},     // still refused while it is edited
        {"0", true, 5, "0", true, false},        // refused again
        {" 012 ", true, 12, "12", false, true},  // taken, and shown as taken
        {nullptr, true, 12, "12", false, false}, // leaving the field again changes nothing
        {"320", true, 12, "320", true, false},   {"128", true, 128, "128", false, true},
    };
    TopField f;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed ? s.typed : "(applied)");
        if (s.typed) edit_top_field(f, s.typed);
        bool changed = false;
        if (s.apply) changed = apply_top_field(f);
        EXPECT_EQ(f.applied, s.applied);
        EXPECT_EQ(f.text, s.shown);
        EXPECT_EQ(f.refused, s.refused);
        EXPECT_EQ(f.refusal.empty(), !s.refused);
        EXPECT_EQ(changed, s.changed);
    }
}
