// The pointer and key rules that push buttons and check buttons share: a press taken by the
// shared acceptance sets focused and pressed; the next release of button 1 clears pressed and
// activates when it lands on the visible widget; Return or space activates a focused, enabled
// widget.
#pragma once

#include "widgets/keys.h"
#include "widgets/widget.h"

inline bool push_press(Widget& widget, bool& pressed, int x, int y, int button) {
    if (!widget.accepts_press(x, y, button)) return false;
    widget.focused = true;
    pressed = true;
    return true;
}

// Taken even when the pointer has left the widget (nothing is activated then); enabled is
// not asked again.
template <typename Activate>
bool push_release(const Widget& widget, bool& pressed, int x, int y, int button,
                  Activate activate) {
    if (button != kPointerButton1 || !pressed) return false;
    pressed = false;
    if (widget.visible && widget.contains(x, y)) activate();
    return true;
}

template <typename Activate> bool push_key(const Widget& widget, KeySym keysym, Activate activate) {
    if (!widget.focused || !widget.enabled) return false;
    if (keysym != kKeyReturn && keysym != kKeySpace) return false;
    activate();
    return true;
}
