// The program's own options: the table's start values and the watch without a window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/start_options.h"

// Each row of the table is parsed on its own into a fresh StartOptions, then the result, the exact
// error text and, for accepted rows only, the three option values are compared.
TEST(StartOptions, ValuesAndErrors) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        // In rows with ok false this and the two flags are filler, since the loop moves on before
        // comparing them.
        int top;
        bool show_all;
        bool no_window;
        const char* error;
    };
    // The order of arguments matters: "--top 5 --logic --top x" must pass with 5, so the x after
    // --logic may not be judged, while "--scale 2 --top 4" must still reach the 4.
    const Case cases[] = {
        {{}, true, 20, false, false, ""},
        {{"--top", "3"}, true, 3, false, false, ""},
        {{"--top=128", "--all"}, true, 128, true, false, ""},
        {{"--all", "--no-window", "--top", "1"}, true, 1, true, true, ""},
        {{"--top", "5", "--logic", "--top", "x"}, true, 5, false, false, ""},
        {{"--top"}, false, 20, false, false, "--top needs a number of rows (1..128)"},
        {{"--top", "0"}, false, 20, false, false, "invalid --top '0' (want a whole number 1..128)"},
        {{"--top=129"},
         false,
         20,
         false,
         false,
         "invalid --top '129' (want a whole number 1..128)"},
        {{"--top", "-3"},
         false,
         20,
         false,
         false,
         "invalid --top '-3' (want a whole number 1..128)"},
        {{"--top", " 7"},
         false,
         20,
         false,
         false,
         "invalid --top ' 7' (want a whole number 1..128)"},
        {{"--top="}, false, 20, false, false, "invalid --top '' (want a whole number 1..128)"},
        {{"--top", "0012"},
         false,
         20,
         false,
         false,
         "invalid --top '0012' (want a whole number 1..128)"},
        {{"stray", "--all"}, true, 20, true, false, ""},
        {{"--topx"}, false, 20, false, false, "unknown option --topx"},
        {{"--scale", "2", "--top", "4"}, true, 4, false, false, ""},
        {{"--scale=1.5", "--all"}, true, 20, true, false, ""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a row without --top, such as "stray --all", sees the
        // default 20 and not the value of the row before.
        StartOptions o;
        std::string error;
        EXPECT_EQ(parse_start_options(c.args, o, error), c.ok) << c.error;
        // Checked for accepted rows too, where the empty text means that parsing left no message.
        EXPECT_EQ(error, c.error);
        if (!c.ok) continue;
        EXPECT_EQ(o.top, c.top);
        EXPECT_EQ(o.show_all, c.show_all);
        EXPECT_EQ(o.no_window, c.no_window);
    }
}
