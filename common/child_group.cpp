// The running helper command's process group, shared between the thread that runs it and the
// thread that may end the process.
#include "common/child_group.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<pid_t> running_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

} // namespace

void set_running_child_group(pid_t group) {
    running_group = group;
}

void kill_running_child_group() {
    const pid_t group = running_group;
    if (group > 0) kill(-group, SIGKILL);
}
