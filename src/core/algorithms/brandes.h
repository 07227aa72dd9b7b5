// The per-chunk state of Brandes' betweenness: one single-source pass that
// counts shortest paths (breadth-first, or Dijkstra over a weight column) and
// leaves the settle order, the path counts and, in weighted mode, the
// predecessor lists for a backward accumulation pass. Node and edge
// betweenness both run it. A state is made once per chunk of sources and
// reset sparsely between passes, over the nodes the previous pass reached.
// Runs without the interpreter lock; pure C++: no Python here.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "algorithms/dijkstra.h"
#include "graph/core_graph.h"
#include "support/alloc.h"

namespace tamsel::algorithms::centrality {

// `x` when `keep`, else +0.0, without a branch (the hot loops add it to a
// count or a dependency, where adding +0.0 leaves the value unchanged).
inline double keep_or_zero(double x, bool keep) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & (std::uint64_t{0} - std::uint64_t{keep}));
}

// Level of a node the current unweighted pass has not reached.
inline constexpr std::uint32_t UNREACHED = 0xFFFFFFFFu;

// The weighted pass's heap entry of a node that has a tentative distance and
// is not settled yet: its distance (kept as traversal::total_order_bits, so
// that keys compare as integers in the IEEE 754 total order) and the push
// counter of the push that set it. Entries leave in HeapKey order.
struct BcHeapEntry {
  std::int64_t dist_key;
  std::uint64_t count;
  std::uint32_t node;
};

// heap_pos of a node without a heap entry.
inline constexpr std::uint32_t NOT_IN_HEAP = 0xFFFFFFFFu;

struct BcState {
  Vec<double> sigma;        // shortest-path counts of the current pass; 0.0 where unreached
  Vec<double> delta;        // dependencies of the backward pass
  Vec<std::uint32_t> order; // settle order (Brandes' stack); the unweighted FIFO queue too
  // Unweighted mode only (empty otherwise).
  Vec<std::uint32_t> level;  // hop distance from the source, UNREACHED if not reached
  // Weighted mode only (empty otherwise).
  Vec<std::uint8_t> finalized;            // settled in this pass
  Vec<double> tentative;                  // best distance so far, read only where `seen`
  Vec<std::uint8_t> seen;                 // has a tentative distance in this pass
  Vec<Vec<std::uint32_t>> preds;          // equal-distance predecessors, in the order found
  Vec<Vec<std::uint64_t>> pred_edges;     // parallel to `preds`: the out slot of each
  Vec<std::uint32_t> touched;             // nodes whose `seen` this pass set
  Vec<BcHeapEntry> heap;                  // binary min-heap, one entry per pending node
  Vec<std::uint32_t> heap_pos;            // index of each node's entry, or NOT_IN_HEAP

  // A state for `n` nodes; only the fields of the chosen mode take memory.
  static BcState make(std::uint64_t n, bool weighted);

  // One unweighted pass from `source` (below n) over `csr`: fills sigma, level
  // and order. Every slot counts, so a target listed twice in a row receives
  // the count twice. Builds no predecessor lists: the backward pass finds
  // predecessors from the levels.
  void bfs(const graph::Csr& csr, std::uint32_t source);

  // One weighted pass from `source` over `csr`, `weights` holding one value
  // per slot: fills sigma, order, preds and pred_edges. Every count of the
  // pass is twice the number of paths (the source's count is doubled when it
  // is settled); only ratios are read afterwards. Never fails: a settled node
  // is never pushed again, so negative or NaN weights just give their values.
  void dijkstra(const graph::Csr& csr, std::span<const double> weights, std::uint32_t source);
};

}  // namespace tamsel::algorithms::centrality
