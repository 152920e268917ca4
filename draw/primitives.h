// The shape operations the widgets paint their frames with: styled boxes through the
// rasteriser, with plain Xlib rectangles, quarter arcs and lines as the fallback.
#pragma once

#include <string>

#include <X11/Xlib.h>

#include "common/rgb.h"
#include "draw/fonts.h"

// Set by fill_styled_box when the rasteriser drew its box (the box then carries its own
// border, so the caller skips its plain outline); cleared on every fill_styled_box call.
extern bool last_box_styled;

// The rectangle of the last fill_panel and whether that fill was styled; outline_panel reads
// and clears it.
struct StyledPanelRecord {
    bool styled = false;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};
extern StyledPanelRecord last_styled_panel;

// Pure maths, callable without a display.

// c rounded half away from zero to an int.
int round_half_away(double c);

// Gradient and edge colours of a base colour: lighter by RoundedStyle.highlight, darker by
// RoundedStyle.shade, edge 22 % darker.
Rgb lighter_color(Rgb c);
Rgb darker_color(Rgb c);
Rgb edge_color(Rgb c);

// Corner radius in pixels of a styled w x h box whose style has a font `font_height` high.
int style_radius(int w, int h, int font_height);

// Corner radius of a styled button face: size-independent, capped at half the short side.
int button_face_radius(int w, int h, int font_height);

// How many pixels past its rectangle a styled box may paint (soft edge and drop shadow) with
// the current RoundedStyle; a repaint clears that much around every styled widget.
int styled_box_reach();

// Horizontal text padding in pixels inside a styled box of this style.
int text_padding(const Style& style);

// Left edge of a text `tw` pixels wide placed centred in x0..x1 with padding p.
int text_x_in_box(int x0, int x1, int p, int tw);

// Baseline that centres a font of `ascent`/`descent` vertically in rows y0..y1.
int text_baseline_in_box(int y0, int y1, int ascent, int descent);

// True when (px, py) lies in the box x0..x1, y0..y1 (edges inclusive) with its corners rounded
// by `radius` while styled drawing is on; a plain rectangle test otherwise.
bool hit_rounded_rect(int px, int py, int x0, int y0, int x1, int y1, int radius);

// Drawing on `window` with the shared `gc`. Boxes cover columns x0..x1-1 and rows y0..y1-1;
// outlines run along x0, x1, y0 and y1.

// A box in `colour`: styled when `styled` and rounding is on, otherwise a rectangle in the GC's
// current foreground (which the caller sets). With `substitute_white`, a styled white box is
// painted in the style's fill colour. `most_radius`, when not negative, caps the styled
// corners' radius (a check box stays square in every look).
void fill_styled_box(Display* display, Window window, GC gc, const Style& style, Rgb colour,
                     bool styled, double shadow_strength, int x0, int y0, int x1, int y1,
                     bool substitute_white, int most_radius = -1);

// The style's fill: styled with a light shadow, or flat with quarter-disc corners.
void fill_panel(Display* display, Window window, GC gc, const Style& style, int x0, int y0, int x1,
                int y1);

// The style's border: lines and quarter arcs in its line width (the GC keeps that width);
// skipped after a styled fill_panel of the same rectangle when the line width is below 2.
void outline_panel(Display* display, Window window, GC gc, const Style& style, int x0, int y0,
                   int x1, int y1);

// A whole panel: styled with a full shadow, else fill_panel then outline_panel.
void draw_panel(Display* display, Window window, GC gc, const Style& style, int x0, int y0, int x1,
                int y1);

// A button's face: like draw_panel with a radius that does not grow with the box.
void draw_button_face(Display* display, Window window, GC gc, const Style& style, int x0, int y0,
                      int x1, int y1);

// `text` in the style's font and text colour, shortened with "..." to fit, centred in the box.
// Draws nothing without a font or text.
void draw_text_in_box(Display* display, Window window, GC gc, const Style& style, int x0, int y0,
                      int x1, int y1, const std::string& text);
