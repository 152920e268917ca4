// A graphics context for server-side copies that asks for no GraphicsExpose or NoExpose event,
// and the count of closed connections by which caches of server resources know they are stale.
#pragma once

#include <X11/Xlib.h>

// The display's copy GC: graphics exposures off, so that copying between the program's own
// pixmaps and its window sends nothing back. Made on first use for each connection; the
// foreground is left to the caller. Freed when the connection closes.
GC quiet_gc(Display* display);

// Counts the connections closed since the start, among those quiet_gc was asked for. A cache
// of pixmaps that notes it with its display knows, when it has changed, that the display
// pointer it holds may now name another connection (Xlib reuses the memory).
unsigned long closed_connections();
