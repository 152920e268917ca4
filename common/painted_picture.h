// The off-screen picture a window is painted from, offered to the screenshot: the program knows
// every pixel it painted, so the screenshot reads that picture rather than the screen.
#pragma once

#include <mutex>

#include <X11/Xlib.h>

// A complete picture of `window`: `pixmap` holds what the last whole paint left there.
struct PaintedPicture {
    Window window = 0;
    Pixmap pixmap = 0; // 0: none, the window is painted directly
    int width = 0;
    int height = 0;
};

// Held by the painting thread from the first drawing request into the picture until the paint
// is complete, and by the screenshot while it reads the picture. Taken before the display lock,
// never while holding it: the painting thread's Xlib calls take that lock inside.
std::mutex& picture_mutex();

// The picture last published; read and written under picture_mutex.
PaintedPicture& painted_picture();
