// Finding an interface's record by name in a counter table, without a string comparison per
// pair of records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stats/counters.h"

// Names are compared within the record's 64 bytes, so a record without its NUL cannot run on.
bool same_name(const InterfaceStats& a, const InterfaceStats& b);

// FNV-1a over the name's bytes: equal names have equal keys.
uint64_t name_key(const InterfaceStats& s);

// Finds the first record of a table with a given name. An open-addressing index of twice the
// table's capacity, filled in table order and keeping the first of equal names, answers what a
// linear search from the start would, without 128 x 128 string comparisons per sample. The
// table must outlive the index and hold at most kMaxInterfaces records.
class NameIndex {
  public:
    NameIndex(const InterfaceStats* table, int count);

    // The index of the first record with this name, or -1.
    int find(const InterfaceStats& wanted) const {
        return slots_[slot_for(name_key(wanted), wanted)];
    }

  private:
    static constexpr std::size_t kSlots = 2 * kMaxInterfaces; // a power of two
    static_assert((kSlots & (kSlots - 1)) == 0);

    // The slot holding this name, or the free slot where it would go.
    std::size_t slot_for(uint64_t key, const InterfaceStats& wanted) const {
        std::size_t s = static_cast<std::size_t>(key) & (kSlots - 1);
        while (slots_[s] >= 0 && !(keys_[s] == key && same_name(table_[slots_[s]], wanted)))
            s = (s + 1) & (kSlots - 1);
        return s;
    }

    const InterfaceStats* table_;
    std::array<int16_t, kSlots> slots_;
    std::array<uint64_t, kSlots> keys_;
};
