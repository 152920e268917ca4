// The toolkit-wide render mode, read from FENNEL_RENDER_MODE on first use.
#pragma once

enum class RenderMode : int { Immediate = 0, Dirty = 1, Retained = 2 };

// The render mode, reading FENNEL_RENDER_MODE the first time it is fetched; assignable.
RenderMode& current_render_mode();

// The mode a FENNEL_RENDER_MODE value selects (null: unset).
RenderMode render_mode_from_env_value(const char* value);

// Forgets the mode so that the next fetch reads FENNEL_RENDER_MODE again (tests, fuzzing).
void reset_render_mode();
