// The flat look for widget tests without a display: rounded drawing off and no theme while the
// guard lives, the toolkit-wide look restored when it goes.
#pragma once

#include "common/rounded_style.h"
#include "common/theme.h"

namespace widgettest {

struct FlatLook {
    FlatLook() {
        rounded_style.enabled = false;
        current_theme = nullptr;
    }
    ~FlatLook() {
        rounded_style = saved_style;
        current_theme = saved_theme;
    }
    FlatLook(const FlatLook&) = delete;
    FlatLook& operator=(const FlatLook&) = delete;

    RoundedStyle saved_style = rounded_style;
    const Theme* saved_theme = current_theme;
};

} // namespace widgettest
