// Text in a style's font and colour.
#include "widgets/style_text.h"

void draw_style_text(const Canvas& canvas, const Style& style, int x, int y,
                     const std::string& text) {
    canvas.text(style.font, style.text_pixel, x, y, text);
}
