// Full repaints of the window and the backing pixmap that answers Expose events without one.
//
// The window has no damage tracking: every change is followed by one full repaint, which the
// application's paint function carries out (it knows the widgets and their order; this unit
// only knows the window). After a full repaint the window is copied into a server-side pixmap
// of the same size, and in dirty and retained mode an Expose is answered by copying back from
// it. The render mode itself is current_render_mode() of common/.
#pragma once

#include <X11/Xlib.h>

// The process-wide repaint state; only the window thread touches it.
struct RenderState {
    Pixmap backing_pixmap = 0; // copy of the window contents, 0 for none
    int backing_width = 0;     // size the pixmap was created with
    int backing_height = 0;
    Window backing_window = 0;  // the window the pixmap mirrors
    bool backing_valid = false; // the pixmap holds the window's current contents
    bool expose_seen = false;   // an Expose was handled; until then no pixmap is made
};

RenderState& render_state();

// Forgets the pixmap (without freeing it) and every flag; for tests that start afresh.
void reset_render_state();

// The window repaint_all paints and the function that clears and paints its contents.
void set_repaint_target(Display* display, Window window, void (*paint)());

// Paints the whole window through the paint function, flushes, and (outside immediate mode,
// once an Expose was seen, while the window is viewable) copies it into the backing pixmap,
// making a new pixmap when the window's size changed. A window that is not viewable is
// painted, but its pixmap is left as it was and marked stale: it no longer shows what the
// window should.
void repaint_all();

// Answers an Expose of (x, y, width, height): false when the caller must repaint (immediate
// mode, no valid pixmap, another window, a changed size), else copies the exposed rectangle
// (dirty) or the whole pixmap (retained) back into the window and returns true.
bool restore_from_backing(Display* display, Window window, int x, int y, int width, int height);

// The window was mapped: a paint under way while it was unmapped was partly lost, yet it may
// have been copied into the pixmap once the window showed. The Expose that follows the map
// then repaints instead.
void note_window_mapped(const XMapEvent& event);

// A GraphicsExpose whose drawable is the backing pixmap: the copy into it missed parts of the
// window (off the screen or obscured), so the pixmap is no longer a whole copy. Never repaints.
void note_graphics_expose(const XGraphicsExposeEvent& event);
