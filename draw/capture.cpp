// Window capture: XGetImage with its X errors trapped, the black-picture retry, PNG output.
#include "draw/capture.h"

#include <cstdint>
#include <vector>

#include <unistd.h>
#include <X11/Xutil.h>

#include "common/png_writer.h"
#include "draw/picture.h"
#include "draw/x_error_trap.h"

namespace {

constexpr int kAttempts = 3;
constexpr useconds_t kSettleMicroseconds = 300000;

// Runs XGetImage with the X errors of that request trapped; nullptr when it failed.
XImage* get_image_trapped(Display* display, Drawable drawable, int width, int height) {
    XErrorTrap trap(display);
    XImage* image = XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (trap.caught() && image) {
        XDestroyImage(image);
        image = nullptr;
    }
    return image;
}

// The window's size, with BadWindow and the like trapped; false when it cannot be read.
bool window_size(Display* display, Window window, int& width, int& height) {
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    Status ok = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    if (!ok || trap.caught()) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// One colour channel of a pixel value: where its mask puts it, and how to widen it to 8 bits.
struct Channel {
    int shift = 0;         // position of the mask's lowest bit
    unsigned long max = 0; // the mask shifted down: the channel's largest value
    explicit Channel(unsigned long mask) {
        if (mask == 0) return;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        max = mask >> shift;
    }
    uint8_t of(unsigned long pixel) const {
        const unsigned long v = (pixel >> shift) & max;
        if (max == 0xff) return static_cast<uint8_t>(v);
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

} // namespace

bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error) {
    window_size(display, window, width, height);
    // What the program painted, when a complete picture of the window at its present size is
    // at hand: it holds the parts that other windows cover or that lie off the screen. Else
    // the window itself is read.
    Drawable source = window;
    {
        const PaintedPicture& picture = painted_picture();
        if (picture.pixmap && picture.window == window && picture.width == width &&
            picture.height == height)
            source = picture.pixmap;
    }

    std::vector<uint8_t> pixels;
    bool black = true;
    for (int attempt = 0; attempt < kAttempts && black; ++attempt) {
        XSync(display, False);
        usleep(kSettleMicroseconds);
        XImage* image =
            width > 0 && height > 0 ? get_image_trapped(display, source, width, height) : nullptr;
        if (!image) {
            error = "XGetImage failed";
            return false;
        }
        // Each channel is taken from the visual's own masks (a 16-bit screen packs 5, 6 and 5
        // bits), scaled to 8 bits; 24- and 32-bit TrueColor take the bytes as they are. An
        // image without masks is read in that usual layout.
        const bool masked = image->red_mask && image->green_mask && image->blue_mask;
        const Channel red(masked ? image->red_mask : 0xff0000);
        const Channel green(masked ? image->green_mask : 0xff00);
        const Channel blue(masked ? image->blue_mask : 0xff);
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
        uint8_t* out = pixels.data();
        black = true;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                out[0] = red.of(p);
                out[1] = green.of(p);
                out[2] = blue.of(p);
                if (out[0] | out[1] | out[2]) black = false;
                out += 3;
            }
        }
        XDestroyImage(image);
    }
    if (black) {
        error = "screenshot is solid black after retries";
        return false;
    }
    return write_png(path, width, height, pixels, error);
}
