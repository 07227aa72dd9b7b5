// The single-source Dijkstra engine every weighted distance computation uses
// (its heap is in heap.h): the contradiction error NegativeCycle, and
// DijkstraState, a search state reused for many sources.
// It reproduces NetworkX's _dijkstra_multisource for one source without
// target or paths: settling order, distances, cutoff, skipped None-weight
// (NaN) edges and the "Contradictory paths found" check. Runs without the
// interpreter lock; pure C++: no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/heap.h"
#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::traversal {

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
  // NaN cutoff skips nothing). Returns nothing when the search completed
  // (then `order` and dist[u] for u in order are the result) and the error
  // value NegativeCycle when it stopped on a contradiction (order and dist
  // are then partial). The next run starts clean either way, resetting only
  // what this run touched. Preconditions (internal failure otherwise):
  // source < n, csr has n rows with targets below n, the weight slice covers
  // every slot.
  [[nodiscard]] std::optional<NegativeCycle> run(const graph::Csr& csr,
                                                 std::optional<std::span<const double>> weights,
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
