// Text in a style's font and colour.
#include "widgets/style_text.h"

void draw_style_text(Display* display, Window window, GC gc, const Style& style, int x, int y,
                     const std::string& text) {
    if (!style.font || text.empty()) return;
    XSetFont(display, gc, style.font->fid);
    XSetForeground(display, gc, style.text_pixel);
    XDrawString(display, window, gc, x, y, text.data(), static_cast<int>(text.size()));
}
