// The toolkit-wide rounded-look parameters and the switch a selected theme throws.
#include "common/rounded_style.h"

#include <cstdlib>
#include <cstring>

#include "common/theme.h"

RoundedStyle rounded_style;

void apply_rounded_style(const Theme* theme) {
    if (!theme) return;
    // Only these two exact spellings keep a themed window flat; anything else counts as on.
    const char* rounded = std::getenv("FENNEL_ROUNDED");
    if (rounded && (std::strcmp(rounded, "0") == 0 || std::strcmp(rounded, "off") == 0)) return;
    rounded_style = RoundedStyle{};
    rounded_style.enabled = true;
    rounded_style.shadow_strength = theme->dark ? 0.45 : 0.18;
    rounded_style.backdrop = theme_slot_rgb(*theme, kSlotBackground);
}
