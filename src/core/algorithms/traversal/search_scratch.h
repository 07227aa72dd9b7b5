// Search state kept per thread, so that one search from a source costs what
// it reaches rather than the size of the graph: node-indexed arrays are made
// once per thread (grown to the largest graph the thread served, never
// shrunk) and only the entries a search set are cleared after it. Pure C++:
// no Python here.
// Owned by traversal; the paths module's searches lease it too.
#pragma once

#include <cstdint>
#include <span>

#include "algorithms/traversal/dijkstra.h"
#include "support/alloc.h"

namespace tamsel::algorithms::traversal {

// The node-indexed arrays of the single-source and point-to-point searches.
struct SearchScratch {
  // Dijkstra states; the second serves the backward side of the
  // bidirectional searches. Their marks are cleared by their own reset.
  DijkstraState dijkstra[2];
  // One flag per node, all 0 between leases (the breadth- and depth-first
  // walks); see flags_for.
  Vec<std::uint8_t> flags;
  bool flags_dirty = false;  // a lease ended by an exception: clear all flags first
  bool busy = false;         // leased
};

// The calling thread's SearchScratch for the lifetime of the lease. A second
// lease taken on the same thread while one is live gets a scratch of its
// own, made and freed with it, so a kernel may call another one safely.
class ScratchLease {
 public:
  ScratchLease();
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  SearchScratch& operator*() const { return *scratch_; }
  SearchScratch* operator->() const { return scratch_; }

 private:
  SearchScratch* scratch_;
  bool owned_;
  int unwinding_;  // std::uncaught_exceptions() at the start
};

// At least n flags of `s`, all clear. The caller sets flags of nodes below n
// only and clears them again with clear_flags before its lease ends.
std::uint8_t* flags_for(SearchScratch& s, std::uint64_t n);

// Sets marks[v] = 0 for every v of `set` (each below marks.size()): one by
// one for a small set, by one fill when the set is a large share of the
// array, so that the clearing costs O(|set|) either way and a whole-graph
// search pays a sequential fill instead of scattered stores.
void clear_marks(std::span<std::uint8_t> marks, std::span<const std::uint32_t> set);

}  // namespace tamsel::algorithms::traversal
