// Finding an interface's record in a counter table by ifindex, or by name without one.
#include "stats/interface_index.h"

#include <cstring>

#include "common/fnv.h"

namespace {

// The key of a record: its ifindex, or FNV-1a over its name (within the record's 64 bytes, so
// that a record without its NUL cannot run on) with the top bit set apart from any index.
uint64_t key_of(const InterfaceStats& s) {
    if (s.ifindex != 0) return static_cast<uint32_t>(s.ifindex) * 0x9e3779b97f4a7c15ull >> 1;
    uint64_t h = kFnvOffsetBasis;
    for (std::size_t i = 0; i < sizeof s.name && s.name[i] != '\0'; ++i)
        h = fnv_mix(h, static_cast<unsigned char>(s.name[i]));
    return h | (1ull << 63);
}

bool same_interface(const InterfaceStats& a, const InterfaceStats& b) {
    if (a.ifindex != 0 || b.ifindex != 0) return a.ifindex == b.ifindex;
    return std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

} // namespace

InterfaceIndex::InterfaceIndex(const InterfaceStats* table, std::size_t count) : table_(table) {
    // A power of two at least twice the count: probes stay short.
    std::size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    slots_.assign(slots, -1);
    keys_.assign(slots, 0);
    mask_ = slots - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const uint64_t key = key_of(table[i]);
        const std::size_t s = slot_for(key, table[i]);
        // The first of equal records is kept, as a search from the start would find it.
        if (slots_[s] < 0) {
            slots_[s] = static_cast<int32_t>(i);
            keys_[s] = key;
        }
    }
}

std::size_t InterfaceIndex::slot_for(uint64_t key, const InterfaceStats& wanted) const {
    std::size_t s = static_cast<std::size_t>(key) & mask_;
    while (slots_[s] >= 0 && !(keys_[s] == key && same_interface(table_[slots_[s]], wanted)))
        s = (s + 1) & mask_;
    return s;
}

int InterfaceIndex::find(const InterfaceStats& wanted) const {
    return slots_[slot_for(key_of(wanted), wanted)];
}
