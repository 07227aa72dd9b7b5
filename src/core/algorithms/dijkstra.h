// The single-source Dijkstra engine every weighted distance computation uses:
// the heap priority HeapKey with its binary min-heap, the contradiction error
// NegativeCycle, and DijkstraState, a search state reused for many sources.
// It reproduces NetworkX's _dijkstra_multisource for one source without
// target or paths: settling order, distances, cutoff, skipped None-weight
// (NaN) edges and the "Contradictory paths found" check. Runs without the
// interpreter lock; pure C++: no Python here.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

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

using DijkstraHeap = BasicDijkstraHeap<std::uint64_t>;

// The error value of a search that reached an already settled node by a
// strictly shorter path (a negative edge on a reachable cycle or into a
// settled node).
struct NegativeCycle {};

// ValueError("Contradictory paths found:", "negative weights?") at the
// Python boundary.
inline ErrorValue negative_cycle_error() { return ErrorValue{ErrorKind::NegativeCycle, {}}; }

// Settled nodes in settling order (the source first) and their distances.
struct Lengths {
  Vec<std::uint32_t> order;
  Vec<double> dist;  // dist[i] is the distance of order[i]
};

// A reusable single-source search state for graphs of n nodes. One thread
// uses a state at a time; any number of states may search one graph at once.
struct DijkstraState {
  // n zeros / clear flags and empty lists: the only allocation of size n.
  explicit DijkstraState(std::uint64_t n);

  // One search from `source` over the rows of `csr`. `weights` is absent
  // (every slot costs 1.0) or one value per slot of csr; a NaN weight hides
  // its slot. A present cutoff skips every candidate distance above it (a
  // NaN cutoff skips nothing). Returns false when the search completed
  // (then `order` and dist[u] for u in order are the result) and true when
  // it stopped on NegativeCycle (order and dist are then partial). The next
  // run starts clean either way, resetting only what this run touched.
  // Preconditions (internal failure otherwise): source < n, csr has n rows
  // with targets below n, the weight slice covers every slot.
  [[nodiscard]] bool run(const graph::Csr& csr, std::optional<std::span<const double>> weights,
                         std::uint32_t source, std::optional<double> cutoff);

  // The settled nodes of the last run and their distances.
  Lengths lengths() const;

  std::uint64_t n;
  // Best distance so far of a seen node; once the node is settled, its final
  // distance (the first entry popped for a node always carries the latest
  // tentative distance, so one array serves both).
  Vec<double> dist;
  // Per node: 0 not seen, SEEN (has a tentative distance), SETTLED.
  Vec<std::uint8_t> mark;
  Vec<std::uint32_t> order;    // settled nodes in settling order
  Vec<std::uint32_t> touched;  // nodes marked by the last run, in marking order
  BasicDijkstraHeap<std::uint32_t> heap;       // rows of fewer than 2^32 - 1 slots
  BasicDijkstraHeap<std::uint64_t> wide_heap;  // larger rows

  static constexpr std::uint8_t SEEN = 1;
  static constexpr std::uint8_t SETTLED = 2;
};

// One search from `source` (< csr rows, checked by the caller): the settled
// nodes and distances, or the NegativeCycle error value.
Result<Lengths> dijkstra_lengths(const graph::Csr& csr, std::uint64_t n,
                                 std::optional<std::span<const double>> weights, std::uint32_t source,
                                 std::optional<double> cutoff);

}  // namespace tamsel::algorithms::traversal
