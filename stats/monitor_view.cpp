// The process-wide view of the sampling state, the view loader and the repaint hook.
#include "stats/monitor_view.h"

namespace {
void (*view_loader)() = nullptr;
void (*repaint_hook)() = nullptr;
} // namespace

MonitorView& monitor_view() {
    static MonitorView view;
    return view;
}

void set_view_loader(void (*loader)()) {
    view_loader = loader;
}

void view_state_changed() {
    if (view_loader) view_loader();
}

void set_repaint_hook(void (*hook)()) {
    repaint_hook = hook;
}

void request_repaint() {
    if (repaint_hook) repaint_hook();
}
