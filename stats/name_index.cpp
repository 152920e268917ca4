// Finding an interface's record by name in a counter table.
#include "stats/name_index.h"

#include <cstring>

#include "common/fnv.h"

// Defines when two record names are equal and how they hash, and fills the slots from both; the
// two must end a name at the same byte, or equal names could probe different slots.
bool same_name(const InterfaceStats& a, const InterfaceStats& b) {
    return std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

uint64_t name_key(const InterfaceStats& s) {
    uint64_t h = kFnvOffsetBasis;
    for (std::size_t i = 0; i < sizeof s.name && s.name[i] != '\0'; ++i)
        h = fnv_mix(h, static_cast<unsigned char>(s.name[i]));
    return h;
}

NameIndex::NameIndex(const InterfaceStats* table, int count) : table_(table) {
    slots_.fill(-1);
    for (int i = 0; i < count; ++i) {
        const uint64_t key = name_key(table[i]);
        std::size_t s = slot_for(key, table[i]);
        // An occupied slot here means a repeated name, so its earlier position stays.
        if (slots_[s] < 0) {
            slots_[s] = static_cast<int16_t>(i);
            keys_[s] = key;
        }
    }
}
