// The toolkit-wide rounded-look parameters and the switch a selected theme throws.
#include "common/rounded_style.h"

#include <cstdlib>
#include <cstring>

#include "common/theme.h"

RoundedStyle rounded_style;

namespace {

// -1: not read yet; else whether the environment allows the rounded look.
int rounded_allowed = -1;

} // namespace

bool rounded_look_allowed() {
    if (rounded_allowed < 0) {
        // Only these two exact spellings keep a themed window flat; anything else counts as on.
        const char* value = std::getenv("FENNEL_ROUNDED");
        rounded_allowed =
            value && (std::strcmp(value, "0") == 0 || std::strcmp(value, "off") == 0) ? 0 : 1;
    }
    return rounded_allowed == 1;
}

void reread_rounded_env() {
    rounded_allowed = -1;
}

void apply_rounded_style(const Theme* theme) {
    if (!theme) return;
    if (!rounded_look_allowed()) return;
    rounded_style = RoundedStyle{};
    rounded_style.enabled = true;
    rounded_style.shadow_strength = theme->dark ? 0.45 : 0.18;
    rounded_style.backdrop = theme_slot_rgb(*theme, kSlotBackground);
}
