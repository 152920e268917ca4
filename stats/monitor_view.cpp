// The process-wide view of the sampling state and the repaint hook.
#include "stats/monitor_view.h"

namespace {
void (*repaint_hook)() = nullptr;
}

MonitorView& monitor_view() {
    static MonitorView view;
    return view;
}

void set_repaint_hook(void (*hook)()) {
    repaint_hook = hook;
}

void request_repaint() {
    if (repaint_hook) repaint_hook();
}
