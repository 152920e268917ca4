// The process-wide switch that turns the colour, font and text-width caches off.
#pragma once

// True when FENNEL_NO_CACHE held exactly "1" or "on" the first time any cache asked; the
// variable is read once per process and the answer never changes afterwards.
bool caches_disabled();

// The rule applied to the variable's value (null when it is unset).
bool no_cache_value_disables(const char* value);
