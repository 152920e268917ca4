// How large the window's text and everything around it are drawn: a scale factor from the
// screen (the Xft.dpi resource, else the screen's physical size, else 1) or from --scale, and
// the core font of the nearest size among the fixed fonts every X server with xfonts-base has.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The scale factors taken: text smaller than the base font is never chosen, and past 4 the
// largest font is long reached.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4.0;

// The value of Xft.dpi in the server's resource text (lines "name:\tvalue", as xrdb stores
// them), when it is set to a number above 0.
std::optional<double> xft_dpi(const char* resources);

// The scale of a screen: dpi / 96 from Xft.dpi when set, else from the screen's width in
// pixels and millimetres, else 1. Rounded to the nearest quarter, so that a server that
// reports 100 dpi for 96 draws as at 96, and kept within 1 .. kMaxScale.
double screen_scale(std::optional<double> resource_dpi, int width_px, int width_mm);

// --scale's value: a number within kMinScale .. kMaxScale. False for anything else.
bool parse_scale(const std::string& text, double& scale);

// The --scale option among the words the common parser handed on ("--scale F" or
// "--scale=F"; the last one given counts). False with `error` set for a missing or bad value.
bool scale_from_args(const std::vector<std::string>& args, std::optional<double>& scale,
                     std::string& error);

// One of the fixed fonts.
struct FontChoice {
    const char* name; // the core font's name (XLFD)
    int pixel_size;   // its height in pixels
};

// The font whose pixel size is nearest 13 x scale (the smaller of two as near).
FontChoice choose_font(double scale);
