// Rounding half away from zero, as std::lround does, without the library call.
#pragma once

// v rounded half away from zero. The fraction v - trunc(v) is exact for every value that fits
// an int, so x.5 goes up in magnitude and nothing else is nudged.
constexpr int round_half_away(double v) {
    const int t = static_cast<int>(v);
    const double fraction = v - static_cast<double>(t);
    if (fraction >= 0.5) return t + 1;
    if (fraction <= -0.5) return t - 1;
    return t;
}
