// Reads the window's pixels back from the X server and writes them as a PNG file.
#pragma once

#include <string>

#include <X11/Xlib.h>

// Captures `window` (its own size; `width` x `height` only when its attributes cannot be
// read) and writes it to `path` as a PNG file. The pixels come from the window's published
// painted picture when there is one of that size, else from the window on the screen. The
// caller holds picture_mutex (taken before the display lock). Up to three attempts, each after
// XSync and a 300 ms sleep; an all-black picture is taken again. Each channel comes from the
// visual's colour masks, scaled to 8 bits. The caller holds XLockDisplay. Returns false with
// `error` set: "XGetImage failed" (X error trapped, for example a window partly off the screen),
// "screenshot is solid black after retries", or write_png's message.
bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error);
