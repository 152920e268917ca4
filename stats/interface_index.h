// Finding an interface's record in a counter table: by the kernel's index where the record has
// one, so that a renamed device is still itself and a device made again under an old name is
// not; by name otherwise (a tree of files without index files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/counters.h"

class InterfaceIndex {
  public:
    // Indexes table[0..count); the table must outlive the index.
    InterfaceIndex(const InterfaceStats* table, std::size_t count);

    // The position of the first record that is the same interface as `wanted`: the same
    // ifindex when `wanted` has one (not 0), else the same name and no ifindex. -1 for none.
    int find(const InterfaceStats& wanted) const;

  private:
    // The slot holding `wanted`'s key, or the free slot where it would go.
    std::size_t slot_for(uint64_t key, const InterfaceStats& wanted) const;

    const InterfaceStats* table_;
    std::vector<int32_t> slots_; // positions in the table, -1 for a free slot
    std::vector<uint64_t> keys_;
    std::size_t mask_ = 0;
};
