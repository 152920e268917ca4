// Theme colours with their contrast kept.
#include "common/theme_colours.h"

#include <algorithm>
#include <cmath>

#include "common/theme.h"

namespace {

constexpr Rgb tc(uint32_t rrggbb) {
    return Rgb{static_cast<int32_t>((rrggbb >> 16) & 0xff),
               static_cast<int32_t>((rrggbb >> 8) & 0xff), static_cast<int32_t>(rrggbb & 0xff)};
}

// The colours the program draws with when no theme is chosen: the widgets' own fallbacks,
// the classic red and blue lines, and a palette beside them.
const Theme kPlain = {"plain",
                      "Plain",
                      "The look without a theme.",
                      false,
                      tc(0xffffff),
                      tc(0x141414),
                      tc(0xffffff),
                      tc(0x3c78c8),
                      tc(0xb4cdf0),
                      tc(0xd7d7d7),
                      tc(0x969696),
                      tc(0x2a8a2a),
                      tc(0xb07000),
                      tc(0xc81e1e),
                      {tc(0x1e50c8), tc(0x2a8a2a), tc(0xb07000), tc(0xc81e1e), tc(0x8040c0),
                       tc(0x1890a0), tc(0xd06010), tc(0xc03080)}};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

Rgb slot(const Theme& t, int s) {
    return theme_slot_rgb(t, s);
}

// The far end a colour moves toward to stand out on the theme's surfaces.
Rgb far_end(const Theme& t) {
    return t.dark ? kWhite : kBlack;
}

constexpr int kSteps = 20;

// `c` moved toward `to` by the fewest twentieths after which `ok` holds; `c` moved all the way
// when none does.
template <typename Ok> Rgb moved_until(Rgb c, Rgb to, Ok ok) {
    for (int step = 0; step <= kSteps; ++step) {
        const Rgb m = mix_rgb(c, to, static_cast<double>(step) / kSteps);
        if (ok(m)) return m;
    }
    return to;
}

// Lines past the first three are told apart by hue: at least this far apart in RGB.
constexpr double kMinLineDistance = 60.0;

double distance(Rgb a, Rgb b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

} // namespace

const Theme& plain_look() {
    return kPlain;
}

const Theme& look_or_plain(const Theme* theme) {
    return theme ? *theme : kPlain;
}

TableColours table_colours(const Theme& theme) {
    const Rgb surface = slot(theme, kSlotSurface);
    const Rgb background = slot(theme, kSlotBackground);
    const Rgb own = slot(theme, kSlotSelection);
    const Rgb base_text = slot(theme, kSlotText);
    auto selection_for = [&](Rgb text, Rgb& out) {
        auto fits = [&](Rgb fill) {
            return contrast_ratio(fill, surface) >= kMinSelectionContrast &&
                   contrast_ratio(text, fill) >= kMinTextContrast;
        };
        if (fits(own)) {
            out = own;
            return true;
        }
        for (const Rgb toward : {slot(theme, kSlotAccent), base_text}) {
            for (int step = 1; step <= kSteps; ++step) {
                const Rgb fill = mix_rgb(surface, toward, static_cast<double>(step) / kSteps);
                if (fits(fill)) {
                    out = fill;
                    return true;
                }
            }
        }
        return false;
    };
    for (int step = 0; step <= kSteps; ++step) {
        const Rgb text = mix_rgb(base_text, far_end(theme), static_cast<double>(step) / kSteps);
        if (contrast_ratio(text, surface) < kMinTextContrast ||
            contrast_ratio(text, background) < kMinTextContrast)
            continue;
        Rgb fill;
        if (selection_for(text, fill)) return {text, fill};
    }
    return {far_end(theme), own}; // no catalogue theme comes here
}

Rgb selection_fill(const Theme& theme) {
    return table_colours(theme).selection;
}

std::vector<Rgb> line_colours(const Theme* theme, int n) {
    const Theme& t = look_or_plain(theme);
    const Rgb plot = slot(t, kSlotBackground);
    const Rgb far = far_end(t);
    const int order[] = {kSlotError,        kSlotPalette0,     kSlotPalette0 + 2,
                         kSlotPalette0 + 1, kSlotPalette0 + 4, kSlotPalette0 + 5,
                         kSlotPalette0 + 6, kSlotPalette0 + 7};
    constexpr int kOrder = static_cast<int>(std::size(order));
    auto readable = [&](Rgb c) { return contrast_ratio(c, plot) >= kMinMarkContrast; };

    std::vector<Rgb> out;
    bool used[kOrder] = {};
    auto nearest_taken = [&](Rgb c) {
        double gap = 1e9;
        for (const Rgb& o : out)
            gap = std::min(gap, distance(c, o));
        return gap;
    };
    auto take = [&](int k, Rgb c) {
        used[k] = true;
        out.push_back(c);
    };
    for (int i = 0; i < n; ++i) {
        if (i >= kOrder) { // more lines than colours: the palette again
            out.push_back(out[static_cast<std::size_t>(i % kOrder)]);
            continue;
        }
        bool taken = false;
        // The first three: the first colour, in order, with a readable form apart from those
        // taken, changed as little as it can be.
        for (int k = 0; k < kOrder && i < 3 && !taken; ++k) {
            if (used[k]) continue;
            for (int step = 0; step <= kSteps && !taken; ++step) {
                const Rgb c = mix_rgb(slot(t, order[k]), far, static_cast<double>(step) / kSteps);
                if (!readable(c)) continue;
                bool apart = true;
                for (const Rgb& o : out)
                    apart = apart && contrast_ratio(c, o) >= kMinLineSeparation;
                if (!apart) continue;
                take(k, c);
                taken = true;
            }
        }
        if (taken) continue;
        // The others: the first colour whose readable form is clearly another hue than those
        // taken, else the one furthest from them.
        int best = -1;
        Rgb best_colour{};
        double best_gap = -1;
        for (int k = 0; k < kOrder; ++k) {
            if (used[k]) continue;
            const Rgb c = moved_until(slot(t, order[k]), far, readable);
            const double gap = nearest_taken(c);
            if (gap >= kMinLineDistance) {
                best = k;
                best_colour = c;
                break;
            }
            if (gap > best_gap) {
                best = k;
                best_colour = c;
                best_gap = gap;
            }
        }
        take(best, best_colour);
    }
    return out;
}

Rgb plot_mark_colour(const Theme* theme) {
    const Theme& t = look_or_plain(theme);
    const Rgb plot = slot(t, kSlotBackground);
    return moved_until(slot(t, kSlotMuted), table_colours(t).text,
                       [&](Rgb c) { return contrast_ratio(c, plot) >= kMinMarkContrast; });
}

Rgb error_mark_colour(const Theme* theme) {
    const Theme& t = look_or_plain(theme);
    const Rgb background = slot(t, kSlotBackground);
    return moved_until(slot(t, kSlotError), far_end(t),
                       [&](Rgb c) { return contrast_ratio(c, background) >= kMinMarkContrast; });
}
