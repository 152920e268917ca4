// The colours the window derives from a theme with their contrast kept: the table's text and
// its selected row, the graph's lines, its crosshair and readout, and the mark of a refused
// value. The plain look (no theme) goes through the same rules with its own colours.
#pragma once

#include <vector>

#include "common/rgb.h"

struct Theme;

// Contrasts kept, as ratios of relative luminance (contrast_ratio).
constexpr double kMinTextContrast = 4.5;      // text on any surface it is drawn on
constexpr double kMinSelectionContrast = 1.5; // the selected row against the other rows
constexpr double kMinMarkContrast = 3.0;      // lines, crosshair and readout on the plot
constexpr double kMinLineSeparation = 1.5;    // the graph's first three lines from one another

// The colours of the plain look, as a theme: white plot, near-black text, the classic marks.
const Theme& plain_look();

// `theme`, or the plain look for none.
const Theme& look_or_plain(const Theme* theme);

struct TableColours {
    Rgb text;      // every row's text and the headings, on the surface and on the background
    Rgb selection; // behind the selected row, and behind selected text in the field
};

// The theme's text, moved toward black (light themes) or white (dark themes) by the smallest
// step that reads at kMinTextContrast on the surface, the background and the selection; the
// selection is the theme's own selection colour when it keeps both contrasts, else the surface
// mixed toward the accent, or failing that toward the text, by the smallest step that does.
TableColours table_colours(const Theme& theme);

// table_colours(theme).selection.
Rgb selection_fill(const Theme& theme);

// `n` line colours for the graph: each at least kMinMarkContrast against the plot (the theme's
// background), the first three at least kMinLineSeparation from one another, and all of them
// apart in hue. The first is the theme's error colour, then its accent, its warning colour,
// and its other palette colours, each made brighter (dark themes) or darker (light themes) as
// far as the contrasts need.
std::vector<Rgb> line_colours(const Theme* theme, int n);

// The crosshair's, the readout frame's and the readout text's colour: the theme's muted
// colour, moved toward the text until it reads at kMinMarkContrast on the plot.
Rgb plot_mark_colour(const Theme* theme);

// The border of a field whose value was refused: the theme's error colour, at
// kMinMarkContrast on the background.
Rgb error_mark_colour(const Theme* theme);
