// The window's picture: the one unit that owns the off-screen pixmap the window is painted
// into, its size and validity, a part of it kept aside, the batch of events a repaint waits
// for, and the answers to Expose, resize and screenshot.
//
// The window has no damage tracking: every change is followed by one full repaint, which the
// application's paint function carries out (it knows the widgets and their order; this unit
// only knows the window). The paint goes into a server-side pixmap of the window's size, the
// picture, which is then copied onto the window; an Expose is answered from the picture, which
// never holds anything but what the program painted. The render mode (current_render_mode() of
// common/, the setting the options and the environment chose) says how: immediate repaints for
// every Expose, dirty copies back the exposed rectangles, retained (the default) copies back
// the whole window. The screenshot reads the picture this unit publishes (painted_picture,
// under picture_mutex), from another thread.
//
// Events are handled in batches (see app/dispatch.h): inside a batch a repaint is only noted,
// and the batch's end carries out at most one.
#pragma once

#include <mutex>

#include <X11/Xlib.h>

// The picture as offered to the screenshot: the program knows every pixel it painted, so the
// screenshot reads `pixmap`, what the last whole paint of `window` left there, rather than the
// screen.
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

// A rectangle of the picture kept in a pixmap of its own, to be put back later (the graph's
// part without its crosshair, which pointer motion over the graph restores).
struct KeptPart {
    Pixmap pixmap = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool valid = false; // holds the picture's part as the last whole paint left it
};

// The process-wide picture state; only the window thread touches it.
struct Picture {
    // What is painted: the window, the function that paints its contents into the drawable it
    // is given, and the window's background pixel (what a new picture starts with).
    Display* display = nullptr;
    Window window = 0;
    void (*paint)(Drawable target) = nullptr;
    unsigned long background = 0;

    Pixmap pixmap = 0; // the off-screen picture, 0 for none
    int width = 0;
    int height = 0;
    bool valid = false; // the picture holds a complete paint at the window's size
    // The window's size as the last ConfigureNotify gave it (asked once when none came yet).
    int window_width = 0;
    int window_height = 0;
    // A picture of this size could not be made (the server refused it): the window is painted
    // directly until its size changes.
    int refused_width = 0;
    int refused_height = 0;
    int batch_depth = 0;      // > 0 while a batch of events is being handled
    bool repaint_due = false; // a whole repaint was asked for during the batch
    KeptPart kept;
};

Picture& window_picture();

// Forgets the picture (without freeing anything) and every flag; for tests that start afresh.
void reset_picture();

// The window repaint_all paints, its paint function and background pixel. A null display
// forgets the target and the kept part (whose pixmap goes with the closed connection).
void set_repaint_target(Display* display, Window window, void (*paint)(Drawable target),
                        unsigned long background_pixel);

// Replaces only the paint function (tests count the paints through it).
void set_repaint_paint(void (*paint)(Drawable target));

// Fills a rectangle of `target` with the window's background, as XClearArea does on the window.
void fill_background(Drawable target, int x, int y, int width, int height);

// Paints the whole window: into the picture (made, or made anew at a changed size, first),
// then one copy of the picture onto the window. Without a picture (the server refused one) the
// paint goes straight onto the window. Inside a batch only notes that a repaint is due.
void repaint_all();

// Repaints part of the window from the picture: `paint` draws into the picture within (x, y,
// width, height), which is then copied onto the window. Without a valid picture, a whole
// repaint instead.
void repaint_part(int x, int y, int width, int height, void (*paint)(Drawable target));

// Called by the paint function while it paints into `target`: keeps the picture's (x, y,
// width, height) aside as it is now. Nothing is kept (and false) when the paint goes straight
// onto the window.
bool keep_part(Drawable target, int x, int y, int width, int height);

// Puts the kept part back into the picture; false when none is kept.
bool put_back_kept_part();

// Repaints the kept part's rectangle through `paint` (which puts the part back and draws over
// it); false, painting nothing, when no part is kept.
bool repaint_kept_part(void (*paint)(Drawable target));

// What an Expose was answered with.
enum class ExposeAnswer {
    Repaint,     // nothing copied: the caller repaints (immediate mode, no valid picture)
    CopiedPart,  // dirty: the exposed rectangle came back from the picture (all of it for a
                 // rectangle without size)
    CopiedWhole, // retained: the whole picture went onto the window, later rectangles are in it
};

// Answers an Expose of (x, y, width, height) of `window` from the picture.
ExposeAnswer answer_expose(Display* display, Window window, int x, int y, int width, int height);

// The window's new size from a ConfigureNotify; true when it changed (the picture then no
// longer fits and the caller repaints).
bool note_window_size(int width, int height);

// Starts and ends a batch of events. The end carries out the one repaint that was asked for
// during the batch, if any, and says whether it did.
void begin_repaint_batch();
bool end_repaint_batch();
// Ends a batch without painting (the window is about to close).
void abandon_repaint_batch();
