// The scale factor and the font chosen for it.
#include "common/text_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Turns a screen's DPI or a --scale argument into a scale factor, and a factor into the bitmap
// font nearest in height. The DPI found by xft_dpi takes precedence in screen_scale over the one
// computed from the screen's size. Both the resource text and the argument go through
// parse_positive, so they accept the same number syntax.
constexpr double kBaseDpi = 96.0;
constexpr int kBasePixels = 13;

// xfonts-base's misc-fixed cells 7x13 .. 10x20 and sony's 12x24, each named whole so that no
// scaled bitmap or other width is matched. The 13-pixel name is the one the window always had.
constexpr FontChoice kFonts[] = {
    {"-misc-fixed-medium-r-normal--13-*", 13},
    {"-misc-fixed-medium-r-normal--14-*-*-*-c-70-iso8859-1", 14},
    {"-misc-fixed-medium-r-normal--15-*-*-*-c-90-iso8859-1", 15},
    {"-misc-fixed-medium-r-normal--18-*-*-*-c-90-iso8859-1", 18},
    {"-misc-fixed-medium-r-normal--20-*-*-*-c-100-iso8859-1", 20},
    {"-sony-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1", 24},
};

// A line feed ends the number as well as the terminator does, so xft_dpi can parse in place inside
// multi-line text. `out` is written only on success.
bool parse_positive(const char* text, double& out) {
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    if ((*end != '\0' && *end != '\n') || !std::isfinite(v) || v <= 0) return false;
    out = v;
    return true;
}

} // namespace

std::optional<double> xft_dpi(const char* resources) {
    if (!resources) return std::nullopt;
    constexpr const char* kName = "Xft.dpi:";
    const std::size_t name_len = std::strlen(kName);
    for (const char* line = resources; *line;) {
        const char* end = std::strchr(line, '\n');
        if (std::strncmp(line, kName, name_len) == 0) {
            double dpi = 0;
            if (parse_positive(line + name_len, dpi)) return dpi;
            // The first matching line decides: a bad value there ends the search, even if a later
            // line is valid.
            return std::nullopt;
        }
        if (!end) break;
        line = end + 1;
    }
    return std::nullopt;
}

double screen_scale(std::optional<double> resource_dpi, int width_px, int width_mm) {
    double dpi = kBaseDpi;
    if (resource_dpi && *resource_dpi > 0)
        dpi = *resource_dpi;
    else if (width_px > 0 && width_mm > 0)
        dpi = width_px * 25.4 / width_mm;
    // Rounds to quarter steps: 110 dpi is 4.58 quarters of 96, which rounds to 5 and gives 1.25.
    // The clamp then lifts low results, so 72 dpi (0.75) becomes 1.0.
    const double quarters = std::round(dpi / kBaseDpi * 4.0) / 4.0;
    return std::clamp(quarters, 1.0, kMaxScale);
}

bool parse_scale(const std::string& text, double& scale) {
    // parse_positive would stop at a line feed and ignore what follows it, so such text is refused
    // first.
    if (text.empty() || text.find('\n') != std::string::npos) return false;
    double v = 0;
    if (!parse_positive(text.c_str(), v)) return false;
    if (v < kMinScale || v > kMaxScale) return false;
    scale = v;
    return true;
}

bool scale_from_args(const std::vector<std::string>& args, std::optional<double>& scale,
                     std::string& error) {
    constexpr const char* kName = "--scale";
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (args[i] == kName) {
            // A following "--" option is not taken as the value; "-1" is, and parse_scale then
            // rejects it.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = "--scale needs a factor";
                return false;
            }
            value = args[++i];
        } else if (args[i].rfind("--scale=", 0) == 0) {
            value = args[i].substr(8);
        } else {
            continue;
        }
        double v = 0;
        if (!parse_scale(value, v)) {
            error = "invalid --scale '" + value + "' (want a number from 0.5 to 4)";
            return false;
        }
        // A later --scale overrides an earlier one; without any, `scale` keeps the caller's value.
        scale = v;
    }
    return true;
}

FontChoice choose_font(double scale) {
    const double want = kBasePixels * scale;
    const FontChoice* best = &kFonts[0];
    // Scale 1.5 wants 19.5 pixels, so 20 beats 18. The strict comparison leaves a tie with the
    // earlier, smaller font.
    for (const FontChoice& f : kFonts)
        if (std::fabs(f.pixel_size - want) < std::fabs(best->pixel_size - want)) best = &f;
    return *best;
}
