// Reads FENNEL_NO_CACHE once and remembers the answer for the life of the process.
#include "draw/cache_switch.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class CacheSwitch { not_read, enabled, disabled };

CacheSwitch cache_switch = CacheSwitch::not_read;

} // namespace

bool no_cache_value_disables(const char* value) {
    // Only these two exact spellings count; "ON", "true" or "0" leave the caches on.
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "on") == 0);
}

bool caches_disabled() {
    if (cache_switch == CacheSwitch::not_read) {
        cache_switch = no_cache_value_disables(std::getenv("FENNEL_NO_CACHE"))
                           ? CacheSwitch::disabled
                           : CacheSwitch::enabled;
    }
    return cache_switch == CacheSwitch::disabled;
}
