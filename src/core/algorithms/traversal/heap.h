// The one min-heap of every weighted search (the Dijkstra engine,
// Brandes' weighted pass and the searches built on them): entries ordered by
// HeapKey, a distance compared by the IEEE 754 total order and then a push
// counter. Pure C++: no Python here.
// Owned by traversal; paths, centrality and rx build on it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// A 4-ary min-heap of (HeapKey, node) entries. The distance is kept in its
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
    sift_up(i, e);
  }

  // Removes the smallest entry and returns its key and node; the heap must
  // not be empty.
  void pop(HeapKey& k, std::uint32_t& node) {
    const Entry top = items_.front();
    const Entry last = items_.back();
    items_.pop_back();
    const std::size_t n = items_.size();
    if (n > 0) {
      // Move the hole from the root down to a leaf along the smallest
      // children, then sift the former last entry up from there.
      Entry* h = items_.data();
      std::size_t i = 0;
      for (std::size_t child = 1; child < n; child = ARITY * i + 1) {
        std::size_t best = child;
        if (child + ARITY <= n) {
          // A full group: a tournament without branches.
          const std::size_t a = child + less(h[child + 1], h[child]);
          const std::size_t b = child + 2 + less(h[child + 3], h[child + 2]);
          best = less(h[b], h[a]) ? b : a;
        } else {
          for (std::size_t c = child + 1; c < n; ++c) best = less(h[c], h[best]) ? c : best;
        }
        h[i] = h[best];
        i = best;
      }
      sift_up(i, last);
    }
    k = HeapKey{from_total_order_bits(top.key), top.count};
    node = top.node;
  }

 private:
  // Four children per entry: half the levels of a binary heap, and the four
  // children of an entry share a cache line or two.
  static constexpr std::size_t ARITY = 4;

  // Moves `e` up from the hole at `i`.
  void sift_up(std::size_t i, const Entry& e) {
    Entry* h = items_.data();
    while (i > 0) {
      const std::size_t parent = (i - 1) / ARITY;
      if (!less(e, h[parent])) break;
      h[i] = h[parent];
      i = parent;
    }
    h[i] = e;
  }

  // (dist, count) never tie within one search, so the node is not compared.
  // The pair is read as one unsigned 128-bit number (the key with its sign
  // bit flipped orders as unsigned), which compares without branches: the
  // children's order is unpredictable, so a branch here would mispredict on
  // about every other level of a pop.
  static unsigned __int128 rank(const Entry& e) {
    const auto key = static_cast<std::uint64_t>(e.key) ^ (std::uint64_t{1} << 63);
    return (static_cast<unsigned __int128>(key) << 64) | static_cast<std::uint64_t>(e.count);
  }
  static bool less(const Entry& a, const Entry& b) { return rank(a) < rank(b); }

  Vec<Entry> items_;
};

// The push counter type of a search whose counter values stay at or below
// `max_count` (a search that pushes at most once per slot, plus its start,
// counts up to its slot count): std::uint32_t below 2^32 - 1, which keeps an
// entry at 16 bytes, std::uint64_t otherwise. Returns search(Count{}).
template <class Search>
decltype(auto) with_push_counter(std::uint64_t max_count, Search&& search) {
  if (max_count < UINT32_MAX) return search(std::uint32_t{});
  return search(std::uint64_t{});
}

// One heap of each counter type, for a state reused by searches over graphs
// of any size: heap<Count>() is the one with_push_counter chose.
struct DijkstraHeaps {
  BasicDijkstraHeap<std::uint32_t> narrow;
  BasicDijkstraHeap<std::uint64_t> wide;

  template <class Count>
  BasicDijkstraHeap<Count>& heap() {
    if constexpr (std::is_same_v<Count, std::uint32_t>) {
      return narrow;
    } else {
      return wide;
    }
  }
  void clear() {
    narrow.clear();
    wide.clear();
  }
};

}  // namespace tamsel::algorithms::traversal
