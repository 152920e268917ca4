// The shape operations the widgets paint their frames with: styled boxes through the
// rasteriser, with plain Xlib rectangles, quarter arcs and lines as the fallback.
#pragma once

#include <string>

#include "common/rgb.h"
#include "common/round_half.h"
#include "draw/canvas.h"
#include "draw/fonts.h"

// Pure maths, callable without a display.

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

// Drawing through the canvas. Boxes cover columns x0..x1-1 and rows y0..y1-1;
// outlines run along x0, x1, y0 and y1.

// A box in `colour`: styled when `styled` and rounding is on, otherwise a rectangle in the GC's
// current foreground (which the caller sets). With `substitute_white`, a styled white box is
// painted in the style's fill colour. True when the rasteriser drew the box: it then carries
// its own border, and the caller skips its plain outline. `most_radius`, when not negative,
// caps the styled corners' radius (a check box stays square in every look).
bool fill_styled_box(const Canvas& canvas, const Style& style, Rgb colour, bool styled,
                     double shadow_strength, int x0, int y0, int x1, int y1, bool substitute_white,
                     int most_radius = -1);

// The style's fill: styled with a light shadow, or flat with quarter-disc corners. True when
// it was styled (the styled box carries a one-pixel border).
bool fill_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1);

// The style's border: lines and quarter arcs in its line width (the GC keeps that width).
// `over_styled_fill`: the rectangle is the one a styled fill_panel just drew, whose own border
// stands for a line width below 2, so nothing is drawn then.
void outline_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1,
                   bool over_styled_fill = false);

// A whole panel: styled with a full shadow, else fill_panel then outline_panel.
void draw_panel(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1);

// A button's face: like draw_panel with a radius that does not grow with the box.
void draw_button_face(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1);

// `text` in the style's font and text colour, shortened with "..." to fit, centred in the box.
// Draws nothing without a font or text.
void draw_text_in_box(const Canvas& canvas, const Style& style, int x0, int y0, int x1, int y1,
                      const std::string& text);
