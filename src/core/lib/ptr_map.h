// An open-addressing map from object addresses to u32 positions, hashed with
// PtrHasher: (a >> 4) * 0x9E3779B97F4A7C15 (mod 2^64). Inserting an address
// again keeps the later value. Pure C++: no Python here.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "support/alloc.h"
#include "support/prefetch.h"

namespace tamsel::graph {

struct PtrHasher {
  std::uint64_t operator()(std::uintptr_t a) const noexcept {
    return (static_cast<std::uint64_t>(a) >> 4) * 0x9E3779B97F4A7C15ull;
  }
};

class PtrMap {
 public:
  // Room for `count` entries without growth.
  void reserve(std::uint64_t count) {
    std::uint64_t cap = std::bit_ceil(count * 2 + 2);
    if (cap > keys_.size()) rehash(cap);
  }

  void insert(std::uintptr_t key, std::uint32_t value) {
    if ((size_ + 1) * 2 > keys_.size()) rehash(keys_.empty() ? 16 : keys_.size() * 2);
    std::uint64_t i = slot_of(key);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    if (keys_[i] == 0) ++size_;
    keys_[i] = key;
    values_[i] = value;
  }

  std::optional<std::uint32_t> find(std::uintptr_t key) const {
    if (keys_.empty()) return std::nullopt;
    for (std::uint64_t i = slot_of(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return values_[i];
      if (keys_[i] == 0) return std::nullopt;
    }
  }

  // Starts loading the table slot of `key` (a lookup follows soon).
  void prefetch(std::uintptr_t key) const {
    if (keys_.empty()) return;
    const std::uint64_t i = slot_of(key);
    tamsel::prefetch(&keys_[i]);
    tamsel::prefetch(&values_[i]);
  }

  bool empty() const { return size_ == 0; }

 private:
  // The high bits of the product are the well-mixed ones.
  std::uint64_t slot_of(std::uintptr_t key) const { return (PtrHasher{}(key) >> shift_) & mask_; }

  void rehash(std::uint64_t cap) {
    Vec<std::uintptr_t> old_keys(cap, 0);
    Vec<std::uint32_t> old_values(cap, 0);
    old_keys.swap(keys_);
    old_values.swap(values_);
    mask_ = cap - 1;
    shift_ = 64 - std::countr_zero(cap);
    size_ = 0;
    for (std::uint64_t i = 0; i < old_keys.size(); ++i)
      if (old_keys[i] != 0) insert(old_keys[i], old_values[i]);
  }

  Vec<std::uintptr_t> keys_;  // 0 marks an empty slot (no object lives at address 0)
  Vec<std::uint32_t> values_;
  std::uint64_t mask_ = 0;
  int shift_ = 64;
  std::uint64_t size_ = 0;
};

}  // namespace tamsel::graph
