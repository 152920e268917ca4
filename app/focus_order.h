// Where Tab and Shift+Tab move the keyboard focus among the window's controls. No display is
// needed: the dispatch passes which controls can take the focus, in their visual order.
#pragma once

#include <vector>

// The control that takes the focus after `current` (-1: none has it) when Tab (forward) or
// Shift+Tab (backward) is pressed; controls that cannot take it now are passed over and the
// walk wraps around at either end. From none, Tab goes to the first control that can take the
// focus and Shift+Tab to the last. -1 when none can; `current` itself is the answer when it is
// the only one.
int next_focus(const std::vector<bool>& can_focus, int current, bool backward);
