// Which events of a batch are handled: every one, except pointer motion that a later motion of
// the same batch supersedes. Pure: it looks at event types only.
#pragma once

#include <cstddef>
#include <vector>

// The positions in `types` (X event types, in arrival order) of the events to hand to the
// dispatch. A MotionNotify is left out when the next input event after it (key, button,
// motion, pointer crossing) is another MotionNotify: only the latest position of a run of
// motion counts. Keys, clicks and every other event are always kept, in order.
std::vector<std::size_t> events_to_handle(const std::vector<int>& types);
