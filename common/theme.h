// The built-in catalogue of twelve colour themes and the toolkit-wide selected theme.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/rgb.h"

struct Theme {
    const char* name;         // key typed after --theme; unique
    const char* display_name; // title (not shown by this program)
    const char* description;  // one line, printed in theme lists
    bool dark;
    Rgb background; // slot 0; each slot holds components 0..255
    Rgb text;       // slot 1
    Rgb surface;    // slot 2
    Rgb accent;     // slot 3
    Rgb selection;  // slot 4
    Rgb border;     // slot 5
    Rgb muted;      // slot 6
    Rgb success;    // slot 7
    Rgb warning;    // slot 8
    Rgb error;      // slot 9
    Rgb palette[8]; // slots 10..17
};

// Slot numbers for theme_color_or.
enum ThemeSlot : int {
    kSlotBackground = 0,
    kSlotText = 1,
    kSlotSurface = 2,
    kSlotAccent = 3,
    kSlotSelection = 4,
    kSlotBorder = 5,
    kSlotMuted = 6,
    kSlotSuccess = 7,
    kSlotWarning = 8,
    kSlotError = 9,
    kSlotPalette0 = 10, // ..17
};

constexpr int kThemeCount = 12;
extern const Theme theme_catalogue[kThemeCount];

// The selected theme, or nullptr; set only by the option parser.
extern const Theme* current_theme;

// First catalogue entry whose name equals `name` exactly, or nullptr.
const Theme* find_theme(const char* name);

// Writes the theme list (heading line, then one line per theme) to `stream`.
void print_theme_list(FILE* stream);

// Slot `slot` (0..17) of a theme as an Rgb.
Rgb theme_slot_rgb(const Theme& theme, int slot);

// The slot's colour of current_theme when a theme is in use, else `fallback`.
Rgb theme_color_or(int slot, Rgb fallback);

// Contrast ratio of two colours by their relative luminance (as WCAG 2 defines both): 1 for
// the same luminance up to 21 for black on white.
double contrast_ratio(Rgb a, Rgb b);

// `from` moved toward `to` by the fraction `f` (0 gives `from`, 1 gives `to`), per channel.
Rgb mix_rgb(Rgb from, Rgb to, double f);
