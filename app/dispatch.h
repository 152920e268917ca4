// Input dispatch: every X event the main loop takes goes through here, on the main thread, in
// batches: all events already queued are handled, then at most one repaint answers the batch.
#pragma once

#include <vector>

#include <X11/Xlib.h>

// Handles one event as a batch of its own (see dispatch_batch). Returns true for the close
// request (WM_DELETE_WINDOW); the caller then closes the display, so that nothing here touches
// the connection afterwards.
bool dispatch_event(XEvent& event);

// Offers the events, in order, to the widgets in the fixed order of each kind, then answers
// the batch with one repaint: a whole one when any event changed a widget (or the window's
// size); else the graph's crosshair alone when the pointer moved over the graph; and the
// exposed parts from the picture. Runs of pointer motion count by their latest position only
// (events_to_handle). Returns true at the close request, leaving the events after it.
bool dispatch_batch(std::vector<XEvent>& events);

// Takes every event already queued on `display` (reading what has arrived on the connection,
// without waiting) and dispatches them as one batch. Returns true at the close request.
bool dispatch_pending(Display* display);
