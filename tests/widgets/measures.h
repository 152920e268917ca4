// Text measures for driving widgets without a display.
#pragma once

#include <string>

#include "widgets/widget.h"

namespace widgettest {

// Every byte 7 pixels wide, like the program's 13-pixel fixed font.
inline TextMeasure fixed_measure(int per_byte = 7) {
    return [per_byte](const std::string& s) { return per_byte * static_cast<int>(s.size()); };
}

// A proportional measure: "i" and "l" 3 pixels, "m" and "w" 11, every other byte 7.
inline TextMeasure proportional_measure() {
    return [](const std::string& s) {
        int w = 0;
        for (char c : s)
            w += c == 'i' || c == 'l' ? 3 : c == 'm' || c == 'w' ? 11 : 7;
        return w;
    };
}

} // namespace widgettest
