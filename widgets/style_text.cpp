// Text in a font and colour on the shared GC.
#include "widgets/style_text.h"

// Draws one line of text with y as its baseline. The GC is shared, so font and foreground are set
// before each string and stay set afterwards. Without a font or text nothing is touched.
void draw_text_line(Display* display, Window window, GC gc, XFontStruct* font, unsigned long pixel,
                    int x, int y, std::string_view text) {
    if (!font || text.empty()) return;
    XSetFont(display, gc, font->fid);
    XSetForeground(display, gc, pixel);
    XDrawString(display, window, gc, x, y, text.data(), static_cast<int>(text.size()));
}

void draw_style_text(Display* display, Window window, GC gc, const Style& style, int x, int y,
                     const std::string& text) {
    draw_text_line(display, window, gc, style.font, style.text_pixel, x, y, text);
}
