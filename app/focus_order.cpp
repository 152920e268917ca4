// Walking the controls' visual order with Tab and Shift+Tab.
#include "app/focus_order.h"

int next_focus(const std::vector<bool>& can_focus, int current, bool backward) {
    const int n = static_cast<int>(can_focus.size());
    if (n == 0) return -1;
    // From none, the walk starts just outside the order, so that its first step lands on an end.
    int at = current >= 0 && current < n ? current : (backward ? n : -1);
    for (int step = 0; step < n; ++step) {
        at = backward ? (at - 1 + n) % n : (at + 1) % n;
        if (can_focus[static_cast<std::size_t>(at)]) return at;
    }
    return -1;
}
