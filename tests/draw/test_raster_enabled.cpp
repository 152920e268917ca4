// rounding_enabled: the style's switch and the FENNEL_ROUNDED values that turn it off.
#include <gtest/gtest.h>

#include "draw/rasterizer.h"

#include <cstdlib>

#include "common/rounded_style.h"

namespace {

// Tries each FENNEL_ROUNDED value with the style's switch on, then the switch off with the
// variable unset, so either cause of disabling is seen alone.
TEST(RoundingEnabled, FollowsTheStyleAndTheEnvironment) {
    // The match is exact: "off" disables, but "Off", "off " and the empty string leave rounding
    // on.
    struct Case {
        const char* value; // nullptr: unset
        bool enabled;
    } cases[] = {{nullptr, true}, {"0", false}, {"off", false}, {"Off", true},  {"OFF", true},
                 {"no", true},    {"1", true},  {"", true},     {"off ", true}, {"00", true}};
    rounded_style.enabled = true;
    for (const Case& c : cases) {
        if (c.value)
            setenv("FENNEL_ROUNDED", c.value, 1);
        else
            unsetenv("FENNEL_ROUNDED");
        reread_rounded_env();
        EXPECT_EQ(rounding_enabled(), c.enabled) << (c.value ? c.value : "(unset)");
    }
    unsetenv("FENNEL_ROUNDED");
    reread_rounded_env();
    // The unset variable gave true in the first case, so a false here comes from the switch.
    rounded_style.enabled = false;
    EXPECT_FALSE(rounding_enabled());
}

} // namespace
