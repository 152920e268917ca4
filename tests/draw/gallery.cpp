// panelkit_gallery: paints every drawing primitive, flat or in a theme's styled look, in one
// window so a person can look at them (and screenshots can be taken of it).
//
//   panelkit_gallery [--theme NAME]
//
// Prints "window 0x..." once the window is painted, then repaints on Expose until killed.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <X11/Xlib.h>

#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/color_cache.h"
#include "draw/fonts.h"
#include "draw/primitives.h"
#include "tests/support/gallery_styles.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 560;

// One Gallery is built in main and used for each repaint. It owns nothing: registry points at
// main's local object, which outlives the event loop. The GC is shared by direct Xlib calls and
// the primitives, so its font, foreground and line width carry over from one call to the next.
struct Gallery {
    Display* display;
    Window window;
    GC gc;
    int screen;
    FontRegistry* registry;
    Rgb background;

    Canvas canvas() const { return Canvas{display, screen, window, window, gc, registry}; }
};

// Draws text with its baseline starting at (x, y), not its top left corner. It changes the GC's
// font and foreground and does not restore them, so code that draws directly after a caption must
// set its own colour first. A style without a font draws nothing.
void caption(const Gallery& g, const Style& style, int x, int y, const char* text) {
    if (!style.font) return;
    XSetFont(g.display, g.gc, style.font->fid);
    XSetForeground(g.display, g.gc,
                   alloc_color(g.display, g.screen, theme_color_or(kSlotText, {20, 20, 20})));
    XDrawString(g.display, g.window, g.gc, x, y, text, static_cast<int>(std::strlen(text)));
}

// A check box frame as the check box widget draws it: a styled white box, else a white square
// with a plain outline.
void check_box(const Gallery& g, const Style& style, int x, int y, bool checked) {
    const Rgb white{255, 255, 255};
    XSetForeground(g.display, g.gc, alloc_color(g.display, g.screen, white));
    // A false result leaves the outline to the caller. Its edges then run along x and x + 16, the
    // same corners as passed here, so both looks take up the same 17 pixel square.
    if (!fill_styled_box(g.canvas(), style, white, true, 0.0, x, y, x + 16, y + 16, true)) {
        XSetForeground(g.display, g.gc, style.border_pixel);
        XDrawRectangle(g.display, g.window, g.gc, x, y, 16, 16);
    }
    if (checked) {
        XSetForeground(
            g.display, g.gc,
            alloc_color(g.display, g.screen, theme_color_or(kSlotAccent, {40, 90, 200})));
        // The mark covers x + 4 to x + 12, which leaves 4 pixels on each side: 4 + 9 + 4 = 17.
        XFillRectangle(g.display, g.window, g.gc, x + 4, y + 4, 9, 9);
    }
}

// Repaints the whole window from nothing, so it needs neither the exposed area nor the result of
// an earlier call.
void paint(const Gallery& g) {
    Display* d = g.display;
    XSetForeground(d, g.gc, alloc_color(d, g.screen, g.background));
    XFillRectangle(g.display, g.window, g.gc, 0, 0, kWidth, kHeight);
    const Style def = find_style(*g.registry, "");
    const Style dark = find_style(*g.registry, "dark");

    char heading[128];
    std::snprintf(heading, sizeof heading, "panelkit gallery - %s",
                  current_theme ? current_theme->name : "flat (no theme)");
    caption(g, def, 20, 24, heading);

    // Row 1: panel fill, outline, both, a focused entry, a short panel.
    caption(g, def, 20, 52, "fill_panel");
    fill_panel(g.canvas(), def, 20, 60, 180, 120);
    caption(g, def, 210, 52, "outline_panel");
    outline_panel(g.canvas(), def, 210, 60, 370, 120);
    caption(g, def, 400, 52, "fill_panel + outline_panel");
    fill_panel(g.canvas(), def, 400, 60, 560, 120);
    outline_panel(g.canvas(), def, 400, 60, 560, 120);
    caption(g, def, 590, 52, "focused entry (width 2)");
    // Works on a copy, so def stays as it was for the later rows. The border colour is held both
    // as RGB and as an allocated pixel, and the two are changed together to stay in step.
    Style focused = def;
    focused.border_rgb = theme_color_or(kSlotAccent, {40, 90, 200});
    focused.border_pixel = alloc_color(d, g.screen, focused.border_rgb);
    focused.line_width = 2;
    fill_panel(g.canvas(), focused, 590, 60, 750, 88);
    outline_panel(g.canvas(), focused, 590, 60, 750, 88);
    // Puts the shared GC back to width 1 after the width 2 outline, since the plain rectangles and
    // graph lines below take their width from it. The GCLineWidth mask makes Xlib read that one
    // field of thin.
    XGCValues thin{};
    thin.line_width = 1;
    XChangeGC(d, g.gc, GCLineWidth, &thin);
    draw_text_in_box(g.canvas(), def, 590, 60, 750, 88, "typed text");
    caption(g, def, 780, 52, "short side 12");
    fill_panel(g.canvas(), def, 780, 60, 880, 72);
    outline_panel(g.canvas(), def, 780, 84, 880, 96);

    // Row 2: whole panels, small and large, in both registered styles.
    caption(g, def, 20, 152, "draw_panel");
    draw_panel(g.canvas(), def, 20, 160, 180, 220);
    caption(g, def, 210, 152, "draw_panel, large");
    draw_panel(g.canvas(), def, 210, 160, 520, 270);
    caption(g, def, 550, 152, "draw_panel, style \"dark\"");
    draw_panel(g.canvas(), dark, 550, 160, 860, 270);
    draw_text_in_box(g.canvas(), dark, 550, 160, 860, 270, "text in the dark style");

    // Row 3: buttons with labels, one too narrow for its label, one pressed.
    caption(g, def, 20, 302, "draw_button_face + draw_text_in_box");
    const char* labels[] = {"Refresh", "Stop", "Show example data"};
    const int widths[] = {100, 80, 170};
    // x is the left edge of the next button and moves on by its width plus a gap of 20. The three
    // buttons span 20 to 120, 140 to 220 and 240 to 410, leaving x at 430.
    int x = 20;
    for (int i = 0; i < 3; ++i) {
        draw_button_face(g.canvas(), def, x, 310, x + widths[i], 338);
        draw_text_in_box(g.canvas(), def, x, 310, x + widths[i], 338, labels[i]);
        x += widths[i] + 20;
    }
    // Uses the label of the 170 wide button in a 90 wide one, to show how text that does not fit
    // is handled.
    draw_button_face(g.canvas(), def, x, 310, x + 90, 338);
    draw_text_in_box(g.canvas(), def, x, 310, x + 90, 338, "Show example data");
    x += 110;
    Style pressed = def;
    // Pressed is shown by exchanging fill and active colours, in both the pixel and the RGB form,
    // so the two forms still agree.
    std::swap(pressed.fill_pixel, pressed.active_pixel);
    std::swap(pressed.fill_rgb, pressed.active_rgb);
    draw_button_face(g.canvas(), pressed, x, 310, x + 100, 338);
    draw_text_in_box(g.canvas(), pressed, x, 310, x + 100, 338, "pressed");

    // Row 4: styled boxes as the check box and the graph frame use them.
    caption(g, def, 20, 372, "fill_styled_box: check boxes (strength 0)");
    check_box(g, def, 20, 384, false);
    caption(g, def, 44, 397, "Show all");
    check_box(g, def, 130, 384, true);
    caption(g, def, 154, 397, "checked");
    caption(g, def, 330, 372, "fill_styled_box: graph frame (strength 1)");
    const Rgb graph_fill = theme_color_or(kSlotBackground, {255, 255, 255});
    XSetForeground(d, g.gc, alloc_color(d, g.screen, graph_fill));
    const bool framed =
        fill_styled_box(g.canvas(), def, graph_fill, true, 1.0, 330, 384, 860, 520, true);
    if (!framed) {
        XSetForeground(d, g.gc, def.border_pixel);
        // XDrawRectangle takes a size where fill_styled_box takes the far corner: 330 + 530 = 860
        // and 384 + 136 = 520.
        XDrawRectangle(g.display, g.window, g.gc, 330, 384, 530, 136);
    }
    XSetForeground(d, g.gc, alloc_color(d, g.screen, theme_color_or(kSlotAccent, {40, 90, 200})));
    int prev = 500;
    for (int i = 1; i < 50; ++i) {
        // A fixed zigzag that climbs slowly, the same on each repaint. For i = 1, 37 % 23 = 14, so
        // y = 505 - 42 - 1 = 462. The remainder is at most 22 and i at most 49, so y stays between
        // 390 and 504, inside the frame.
        const int y = 505 - (i * 37 % 23) * 3 - i;
        XDrawLine(g.display, g.window, g.gc, 340 + (i - 1) * 10, prev, 340 + i * 10, y);
        prev = y;
    }
    caption(g, def, 20, 450, current_theme ? "styled drawing on" : "flat drawing");
    char radius_text[64];
    std::snprintf(radius_text, sizeof radius_text, "style_radius(300,100,0) = %d",
                  style_radius(300, 100, 0));
    caption(g, def, 20, 470, radius_text);
    std::snprintf(radius_text, sizeof radius_text, "text_padding = %d", text_padding(def));
    caption(g, def, 20, 490, radius_text);
    XFlush(d);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // A trailing --theme with no name fails this test and ends in the usage message. If the
        // option is repeated, the last name wins.
        if (std::strcmp(argv[i], "--theme") == 0 && i + 1 < argc) {
            current_theme = find_theme(argv[++i]);
            if (!current_theme) {
                std::fprintf(stderr, "panelkit_gallery: unknown theme %s\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: panelkit_gallery [--theme NAME]\n");
            return 2;
        }
    }
    // Runs after the arguments are read because it needs the final theme, which is still null when
    // no option was given.
    apply_rounded_style(current_theme);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "panelkit_gallery: cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Rgb background = theme_color_or(kSlotBackground, {236, 236, 236});
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight,
                                        0, 0, alloc_color(display, screen, background));
    XStoreName(display, window, "panelkit gallery");
    // Events are selected before the window is mapped, so the first Expose cannot be missed.
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);

    FontRegistry registry;
    register_window_styles(registry, display, screen);

    Gallery gallery{display, window, DefaultGC(display, screen), screen, &registry, background};
    bool announced = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // A nonzero count means more Expose events of the same group follow. Waiting for the last
        // one gives a single full repaint per group.
        if (event.type != Expose || event.xexpose.count != 0) continue;
        paint(gallery);
        if (!announced) {
            // Waits until the server has carried out the drawing, so whoever reads the printed id
            // can capture a finished window. The flush below matters when stdout is a pipe,
            // because the loop never ends and the line could stay in the buffer.
            XSync(display, False);
            std::printf("window 0x%lx\n", window);
            std::fflush(stdout);
            announced = true;
        }
    }
}
