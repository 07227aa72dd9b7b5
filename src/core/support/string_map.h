// String-keyed hash maps whose hash is keyed by a value drawn at random once
// per process, so their iteration order is not stable between runs: anything
// written out from them is sorted first. Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/alloc.h"

namespace tamsel {

// The per-process random key.
std::uint64_t process_hash_key();

struct KeyedStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};

// Nodes and buckets come from the reporting allocator: the number of entries
// follows the caller's attribute list.
template <class V>
using StringMap = std::unordered_map<std::string, V, KeyedStringHash, std::equal_to<>,
                                     ReportingAllocator<std::pair<const std::string, V>>>;

}  // namespace tamsel
