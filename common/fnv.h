// FNV-1a hashing: the offset basis, the prime, and one step that mixes a value into a hash.
// Header-only, for the caches' keys and the interface index.
#pragma once

#include <cstdint>

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// One FNV-1a step over `value` as a whole (a byte, or a whole 64-bit word).
constexpr uint64_t fnv_mix(uint64_t hash, uint64_t value) {
    return (hash ^ value) * kFnvPrime;
}
