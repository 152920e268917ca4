// Full repaints of the window through one off-screen picture, and the answer to Expose events.
//
// The window has no damage tracking: every change is followed by one full repaint, which the
// application's paint function carries out (it knows the widgets and their order; this unit
// only knows the window). The paint goes into a server-side pixmap of the window's size, the
// picture, which is then copied onto the window; an Expose is answered from the picture, which
// never holds anything but what the program painted. The render mode (current_render_mode() of
// common/) says how: immediate repaints for every Expose, dirty copies back the exposed
// rectangles, retained (the default) copies back the whole window.
//
// Events are handled in batches (see app/dispatch.h): inside a batch a repaint is only noted,
// and the batch's end carries out at most one.
#pragma once

#include <X11/Xlib.h>

// The process-wide repaint state; only the window thread touches it.
struct RenderState {
    Pixmap picture = 0; // the off-screen picture, 0 for none
    int picture_width = 0;
    int picture_height = 0;
    bool picture_valid = false; // the picture holds a complete paint at the window's size
    // The window's size as the last ConfigureNotify gave it (asked once when none came yet).
    int window_width = 0;
    int window_height = 0;
    // A picture of this size could not be made (the server refused it): the window is painted
    // directly until its size changes.
    int refused_width = 0;
    int refused_height = 0;
    int batch_depth = 0;      // > 0 while a batch of events is being handled
    bool repaint_due = false; // a whole repaint was asked for during the batch
};

RenderState& render_state();

// Forgets the picture (without freeing it) and every flag; for tests that start afresh.
void reset_render_state();

// The window repaint_all paints, the function that clears and paints its contents into the
// drawable it is given, and the window's background pixel (what a new picture starts with).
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

// Copies the picture's (x, y, width, height) into `pixmap` at (0, 0), or `pixmap` back into the
// picture at (x, y); for keeping a part of the picture aside. False without a valid picture.
bool save_picture_part(Pixmap pixmap, int x, int y, int width, int height);
bool restore_picture_part(Pixmap pixmap, int x, int y, int width, int height);

// Answers an Expose of (x, y, width, height): false when the caller must repaint (immediate
// mode, no valid picture), else copies the exposed rectangle (dirty) or the whole picture
// (retained) onto the window and returns true.
bool restore_from_backing(Display* display, Window window, int x, int y, int width, int height);

// The window's new size from a ConfigureNotify; true when it changed (the picture then no
// longer fits and the caller repaints).
bool note_window_size(int width, int height);

// Starts and ends a batch of events. The end carries out the one repaint that was asked for
// during the batch, if any, and says whether it did.
void begin_repaint_batch();
bool end_repaint_batch();
// Ends a batch without painting (the window is about to close).
void abandon_repaint_batch();
