// The one binary min-heap of every weighted search (the Dijkstra engine,
// Brandes' weighted pass and the searches built on them): entries ordered by
// HeapKey, a distance compared by the IEEE 754 total order and then a push
// counter. Pure C++: no Python here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "support/alloc.h"

namespace tamsel::algorithms::traversal {

// The priority of a Dijkstra heap entry: the distance it was pushed at,
// compared by the IEEE 754 total order (-NaN < -inf < ... < -0.0 < +0.0 <
// ... < +inf < +NaN), then the push counter (0 for the source, one more per
// push), so that among equal distances the entry pushed first leaves first,
// as with NetworkX's (distance, counter, node) heap items.
struct HeapKey {
  double dist;
  std::uint64_t count;
};

// The distance's bit pattern as a signed integer that orders like the IEEE
// 754 total order; the map is its own inverse.
inline std::int64_t total_order_bits(double d) {
  const auto bits = std::bit_cast<std::int64_t>(d);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}
inline double from_total_order_bits(std::int64_t key) {
  return std::bit_cast<double>(key ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(key >> 63) >> 1));
}

// Lexicographic (dist by total order, count, node).
inline bool heap_less(const HeapKey& a, std::uint32_t a_node, const HeapKey& b, std::uint32_t b_node) {
  const std::int64_t ka = total_order_bits(a.dist), kb = total_order_bits(b.dist);
  if (ka != kb) return ka < kb;
  if (a.count != b.count) return a.count < b.count;
  return a_node < b_node;
}

// A binary min-heap of (HeapKey, node) entries. The distance is kept in its
// total-order integer form so that comparisons are integer compares; the
// push counter is stored as `Count`: u32 keeps an entry at 16 bytes and
// serves every search whose rows have fewer than 2^32 - 1 slots (a search
// pushes at most once per slot, plus the source), u64 serves the rest.
template <class Count>
class BasicDijkstraHeap {
 public:
  struct Entry {
    std::int64_t key;  // total_order_bits(dist)
    Count count;
    std::uint32_t node;
  };

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }  // keeps the capacity

  // `k.count` must fit in Count.
  void push(const HeapKey& k, std::uint32_t node) {
    const Entry e{total_order_bits(k.dist), static_cast<Count>(k.count), node};
    items_.push_back(e);
    std::size_t i = items_.size() - 1;
    while (i > 0) {
      const std::size_t parent = (i - 1) / 2;
      if (!less(e, items_[parent])) break;
      items_[i] = items_[parent];
      i = parent;
    }
    items_[i] = e;
  }

  // Removes the smallest entry and returns its key and node; the heap must
  // not be empty.
  void pop(HeapKey& k, std::uint32_t& node) {
    const Entry top = items_.front();
    const Entry last = items_.back();
    items_.pop_back();
    const std::size_t n = items_.size();
    if (n > 0) {
      // Move the hole from the root down to a leaf along the smaller
      // children, then sift the former last entry up from there.
      std::size_t i = 0;
      for (;;) {
        std::size_t child = 2 * i + 1;
        if (child >= n) break;
        child += (child + 1 < n && less(items_[child + 1], items_[child]));
        items_[i] = items_[child];
        i = child;
      }
      while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (!less(last, items_[parent])) break;
        items_[i] = items_[parent];
        i = parent;
      }
      items_[i] = last;
    }
    k = HeapKey{from_total_order_bits(top.key), top.count};
    node = top.node;
  }

 private:
  // (dist, count) never tie within one search, so the node is not compared.
  static bool less(const Entry& a, const Entry& b) {
    return a.key < b.key || (a.key == b.key && a.count < b.count);
  }

  Vec<Entry> items_;
};

}  // namespace tamsel::algorithms::traversal
