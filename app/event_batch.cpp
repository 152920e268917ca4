// Motion compression within a batch of events.
#include "app/event_batch.h"

#include <X11/X.h>

namespace {

bool input_event(int type) {
    switch (type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<std::size_t> events_to_handle(const std::vector<int>& types) {
    std::vector<std::size_t> kept;
    kept.reserve(types.size());
    // Walking backwards, `motion_follows` says whether the next input event is a motion.
    std::vector<bool> superseded(types.size(), false);
    bool motion_follows = false;
    for (std::size_t i = types.size(); i-- > 0;) {
        if (!input_event(types[i])) continue;
        superseded[i] = types[i] == MotionNotify && motion_follows;
        motion_follows = types[i] == MotionNotify;
    }
    for (std::size_t i = 0; i < types.size(); ++i)
        if (!superseded[i]) kept.push_back(i);
    return kept;
}
