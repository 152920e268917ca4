// Window capture: XGetImage with its X errors trapped, the black-picture retry, PNG output.
#include "common/capture.h"

#include <cstdint>
#include <vector>

#include <unistd.h>
#include <X11/Xutil.h>

#include "common/png_writer.h"
#include "common/x_error_trap.h"

namespace {

// With the wait before each attempt, a window that stays black costs about 0.9 seconds before the
// error is returned.
constexpr int kAttempts = 3;
constexpr useconds_t kSettleMicroseconds = 300000;

// Runs XGetImage with the X errors of that request trapped; nullptr when it failed.
XImage* get_image_trapped(Display* display, Window window, int width, int height) {
    XErrorTrap trap(display);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // X errors arrive asynchronously; the round trip brings them in while the trap is still in
    // place. The same holds in window_size.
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

} // namespace

bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error) {
    // The result is ignored because width and height are written only on success: otherwise the
    // caller's figures stand.
    window_size(display, window, width, height);

    std::vector<uint8_t> pixels;
    bool black = true;
    // Only a black picture is tried again. A failed read or a size of zero ends the capture at
    // once, and the first picture with one non-black pixel ends the loop.
    for (int attempt = 0; attempt < kAttempts && black; ++attempt) {
        XSync(display, False);
        usleep(kSettleMicroseconds);
        XImage* image =
            width > 0 && height > 0 ? get_image_trapped(display, window, width, height) : nullptr;
        if (!image) {
            error = "XGetImage failed";
            return false;
        }
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
        uint8_t* out = pixels.data();
        black = true;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                // The pixel is read as 0xRRGGBB, and each cast keeps the low eight bits: 0x336699
                // gives 0x33, 0x66, 0x99.
                out[0] = static_cast<uint8_t>(p >> 16);
                out[1] = static_cast<uint8_t>(p >> 8);
                out[2] = static_cast<uint8_t>(p);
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
