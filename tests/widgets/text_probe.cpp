// Glyph pixels of a text drawn into a pixmap, compared with the canvas.
#include "tests/widgets/text_probe.h"

#include <cstdio>
#include <vector>

#include <X11/Xutil.h>

namespace widgettest {

// The text is drawn a second time off screen, and its glyph pixels serve as a mask for the canvas.
// An empty result means that each of them has the wanted colour; otherwise the string describes
// the difference. Pixels outside the glyphs are not compared, so extra paint goes unnoticed here.
std::string text_miss(drawtest::ProbeWindow& canvas, XFontStruct* font, int x, int baseline,
                      const std::string& text, Rgb colour) {
    if (!font || text.empty()) return "no font or text";
    Display* display = canvas.display();
    const int width = XTextWidth(font, text.data(), static_cast<int>(text.size())) + 2;
    const int height = font->ascent + font->descent;
    const int screen = DefaultScreen(display);
    Pixmap pixmap = XCreatePixmap(display, canvas.window(), static_cast<unsigned>(width),
                                  static_cast<unsigned>(height),
                                  static_cast<unsigned>(DefaultDepth(display, screen)));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    // A new pixmap has undefined contents, so it is filled with 0 before the glyphs are drawn in
    // white.
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XSetForeground(display, gc, 0xFFFFFF);
    XSetFont(display, gc, font->fid);
    XDrawString(display, pixmap, gc, 0, font->ascent, text.data(), static_cast<int>(text.size()));
    // The image is a client-side copy, so the GC and pixmap can be freed before it is read, and
    // before the null check returns.
    XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    if (!image) return "no image";

    const int top = baseline - font->ascent;
    // The area is indexed row by row with the same width as the image, so py * width + px is the
    // same glyph pixel in both.
    const std::vector<Rgb> drawn = canvas.area(x, top, x + width, top + height);
    std::string misses;
    int glyph_pixels = 0, missed = 0;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            if ((XGetPixel(image, px, py) & 0xFFFFFF) == 0) continue;
            ++glyph_pixels;
            const Rgb& seen = drawn[static_cast<std::size_t>(py * width + px)];
            if (seen == colour) continue;
            // Only the first five positions are written out, but the count goes on.
            if (++missed <= 5) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%d,%d)=(%d,%d,%d) ", x + px, top + py, seen.r,
                              seen.g, seen.b);
                misses += buf;
            }
        }
    XDestroyImage(image);
    // A text of spaces has nothing to compare and would otherwise pass as a match.
    if (glyph_pixels == 0) return "\"" + text + "\" has no glyph pixels";
    if (missed == 0) return "";
    return "\"" + text + "\": " + std::to_string(missed) + " of " + std::to_string(glyph_pixels) +
           " glyph pixels differ: " + misses;
}

} // namespace widgettest
