// Drawing-test helpers: kept connections, a mapped window, read-back and request counts.
#include "tests/support/x_canvas.h"

#include "draw/rasterizer.h"

#include <cstdio>

#include <X11/Xutil.h>

namespace drawtest {

// Gives drawing tests a connection, a window to draw on and ways to check the result. Everything
// that reads pixels goes through ProbeWindow::grab, which syncs first so that earlier drawing is
// included, and whose caller destroys the image. Colours are compared as 24-bit values with red on
// top, the layout pixel_of builds.
Display* open_kept_display(const std::string& name) {
    static auto* kept = new std::vector<Display*>; // reachable until the very end
    Display* display = XOpenDisplay(name.c_str());
    if (display) kept->push_back(display);
    return display;
}

// The statics are set up once, in this order, because the server must be running before the
// connection opens. If either step fails, later calls return the same null without a retry.
Display* shared_display() {
    static testsupport::Xvfb server_instance;
    static testsupport::Xvfb* server = &server_instance;
    static Display* display = server->ok() ? open_kept_display(server->display()) : nullptr;
    return display;
}

// {255, 128, 0} becomes 0xFF8000; the masks keep a component from spilling into its neighbour.
unsigned long pixel_of(Rgb c) {
    return static_cast<unsigned long>((c.r & 0xFF) << 16 | (c.g & 0xFF) << 8 | (c.b & 0xFF));
}

unsigned long requests_since(Display* display, unsigned long since) {
    return XNextRequest(display) - since;
}

ProbeWindow::ProbeWindow(Display* display, int width, int height, Rgb background)
    : display_(display), width_(width), height_(height) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the window.
    attributes.override_redirect = True;
    attributes.background_pixel = pixel_of(background);
    window_ =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    // Selected before mapping: otherwise the first Expose could be missed and the wait below would
    // block forever. Drawing before that event could be lost, as the window may not be viewable
    // yet.
    XSelectInput(display, window_, ExposureMask);
    XMapRaised(display, window_);
    XEvent event;
    XWindowEvent(display, window_, ExposureMask, &event);
    // The screen's default GC is shared by whatever else uses it on this connection, so the
    // destructor does not free it.
    gc_ = DefaultGC(display, screen);
    clear(background);
}

ProbeWindow::~ProbeWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

void ProbeWindow::clear(Rgb colour) {
    // Boxes drawn from now on lie on the cleared canvas, not on what was drawn before.
    begin_box_layer();
    XSetForeground(display_, gc_, pixel_of(colour));
    XFillRectangle(display_, window_, gc_, 0, 0, static_cast<unsigned>(width_),
                   static_cast<unsigned>(height_));
    XSync(display_, False);
}

XImage* ProbeWindow::grab(int x0, int y0, int x1, int y1) {
    XSync(display_, False);
    return XGetImage(display_, window_, x0, y0, static_cast<unsigned>(x1 - x0),
                     static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
}

Rgb ProbeWindow::pixel(int x, int y) {
    XImage* image = grab(x, y, x + 1, y + 1);
    // No real colour has negative components, so a failed read matches none.
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int32_t>((p >> 16) & 0xFF), static_cast<int32_t>((p >> 8) & 0xFF),
            static_cast<int32_t>(p & 0xFF)};
}

std::vector<Rgb> ProbeWindow::area(int x0, int y0, int x1, int y1) {
    std::vector<Rgb> out;
    XImage* image = grab(x0, y0, x1, y1);
    if (!image) return out;
    for (int y = 0; y < y1 - y0; ++y)
        for (int x = 0; x < x1 - x0; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Pixel (x, y) of the image lands at index y * (x1 - x0) + x: in a box 4 wide, column
            // 1 of row 1 is entry 5.
            out.push_back({static_cast<int32_t>((p >> 16) & 0xFF),
                           static_cast<int32_t>((p >> 8) & 0xFF), static_cast<int32_t>(p & 0xFF)});
        }
    XDestroyImage(image);
    return out;
}

int ProbeWindow::count(Rgb colour, int x0, int y0, int x1, int y1) {
    XImage* image = grab(x0, y0, x1, y1);
    // Tells a failed read apart from zero matches.
    if (!image) return -1;
    int n = 0;
    for (int y = 0; y < y1 - y0; ++y)
        for (int x = 0; x < x1 - x0; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == pixel_of(colour)) ++n;
    XDestroyImage(image);
    return n;
}

std::string ProbeWindow::differing(Rgb colour, int x0, int y0, int x1, int y1) {
    XImage* image = grab(x0, y0, x1, y1);
    // Not empty, so a failed read can't pass for a box without differences.
    if (!image) return "no image";
    std::string out;
    for (int y = 0; y < y1 - y0; ++y)
        for (int x = 0; x < x1 - x0; ++x) {
            const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
            if (p == pixel_of(colour)) continue;
            char buf[64];
            // Image coordinates start at 0, so the box's origin is added back: a red pixel at
            // window position (12, 7) reads "(12,7)=ff0000 ".
            std::snprintf(buf, sizeof buf, "(%d,%d)=%06lx ", x + x0, y + y0, p);
            out += buf;
        }
    XDestroyImage(image);
    return out;
}

} // namespace drawtest
