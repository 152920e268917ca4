// The toolkit-wide render mode and its environment default FENNEL_RENDER_MODE.
#include "common/render_mode.h"

#include <cstdlib>
#include <cstring>

namespace {

RenderMode mode = RenderMode::Retained;
bool mode_read = false;

} // namespace

RenderMode render_mode_from_env_value(const char* value) {
    if (!value) return RenderMode::Retained;
    if (std::strcmp(value, "immediate") == 0) return RenderMode::Immediate;
    if (std::strcmp(value, "dirty") == 0) return RenderMode::Dirty;
    // "retained", "prerender" and every unrecognised text select the default.
    return RenderMode::Retained;
}

RenderMode& current_render_mode() {
    if (!mode_read) {
        mode = render_mode_from_env_value(std::getenv("FENNEL_RENDER_MODE"));
        mode_read = true;
    }
    return mode;
}

void reset_render_mode() {
    mode = RenderMode::Retained;
    mode_read = false;
}
