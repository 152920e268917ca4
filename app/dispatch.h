// Input dispatch: every X event the main loop takes goes through here, on the main thread.
#pragma once

#include <X11/Xlib.h>

// Offers a key or pointer event to the widgets in the fixed order of its kind, repaints after
// a taken one, answers Expose from the backing pixmap (or repaints), and notes copies into the
// pixmap that missed parts of the window. Returns true for the close request
// (WM_DELETE_WINDOW); the caller then closes the display, so that nothing here touches the
// connection afterwards.
bool dispatch_event(XEvent& event);
