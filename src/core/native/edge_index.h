// The map from an edge's endpoint pair to its edge id while a native graph
// is built. Open addressing with linear probing over one array of 64-bit
// slots, each holding an edge id in its low half and 32 bits of the key's
// hash in its high half, so that a probe almost never reads anything but the
// table. The pairs themselves are not stored: the caller reads a stored id's
// key back (from its src/dst lists) on a hash match, and growth reinserts the
// ids 0..size-1 in order. Hashed with the per-process random key; only
// lookups are made, never iteration. Pure C++: no Python here.
#pragma once

#include <bit>
#include <cstdint>

#include "support/alloc.h"
#include "support/huge_pages.h"
#include "support/prefetch.h"
#include "support/string_map.h"

namespace tamsel::native {

class EdgeIndex {
 public:
  // Marks a free slot; never an edge id (ids end at 4294967294).
  static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;

  // Where a key was found, or where it would go.
  struct Probe {
    std::uint64_t slot;
    std::uint64_t hash;
    std::uint32_t id;  // EMPTY when the key is absent
  };

  std::uint64_t size() const { return size_; }

  // Room for `count` ids without growth; key_of(id) gives the key of a
  // stored id.
  template <class KeyOf>
  void reserve(std::uint64_t count, KeyOf&& key_of) {
    const std::uint64_t want = std::bit_ceil(count + count / 3 + 16);
    if (want > table_.size()) rehash(want, key_of);
  }

  // Makes room for one more id; call before the probe whose slot is used.
  template <class KeyOf>
  void make_room(KeyOf&& key_of) {
    if ((size_ + 1) * 4 > table_.size() * 3) rehash(table_.empty() ? 16 : table_.size() * 2, key_of);
  }

  // Looks `key` up. Needs a table (make_room or reserve first).
  template <class KeyOf>
  Probe probe(std::uint64_t key, KeyOf&& key_of) const {
    const std::uint64_t h = hash(key);
    const std::uint64_t tag = h >> 32;
    std::uint64_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      const std::uint64_t entry = table_[i];
      const auto id = static_cast<std::uint32_t>(entry);
      if (id == EMPTY) return {i, h, EMPTY};
      if ((entry >> 32) == tag && key_of(id) == key) return {i, h, id};
    }
  }

  // Stores `id` (the next one, size()) at a slot a probe found free.
  void insert_at(const Probe& p, std::uint32_t id) {
    table_[p.slot] = ((p.hash >> 32) << 32) | id;
    ++size_;
  }

  // Hints the memory of `key`'s first slot into the cache ahead of its probe.
  void prefetch(std::uint64_t key) const { tamsel::prefetch(table_.data() + (hash(key) & mask_)); }

 private:
  std::uint64_t hash(std::uint64_t key) const {
    // murmur3's 64-bit finaliser over the key mixed with the process key.
    std::uint64_t k = key ^ seed_;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
  }

  template <class KeyOf>
  void rehash(std::uint64_t capacity, KeyOf&& key_of) {
    table_ = Vec<std::uint64_t>();
    table_.reserve(capacity);
    prefer_huge_pages(table_.data(), capacity * sizeof(std::uint64_t));
    table_.assign(capacity, EMPTY_ENTRY);
    mask_ = capacity - 1;
    const std::uint64_t count = size_;
    size_ = 0;
    // Stored keys are distinct, so each id goes to the first free slot.
    for (std::uint64_t id = 0; id < count; ++id) {
      const std::uint64_t h = hash(key_of(static_cast<std::uint32_t>(id)));
      std::uint64_t i = h & mask_;
      while (static_cast<std::uint32_t>(table_[i]) != EMPTY) i = (i + 1) & mask_;
      insert_at({i, h, EMPTY}, static_cast<std::uint32_t>(id));
    }
  }

  static constexpr std::uint64_t EMPTY_ENTRY = EMPTY;
  Vec<std::uint64_t> table_;
  std::uint64_t mask_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t seed_ = process_hash_key();
};

}  // namespace tamsel::native
