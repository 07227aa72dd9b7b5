// The single-source Dijkstra engine of NetworkX's _dijkstra_multisource
// (its heap is in heap.h): the contradiction error NegativeCycle, and
// DijkstraState, a search state reused for many sources. Dijkstra lengths,
// trees and paths, the many-source distances, weighted closeness and
// harmonic centrality run it; the bidirectional search follows the same
// relaxation rule over two of its states. Searches with other rules keep
// loops of their own: Brandes' passes and all shortest paths (NetworkX's
// equal-distance predecessors) and rustworkx's search (strictly smaller
// pushes only).
// It reproduces _dijkstra_multisource for one source: settling order,
// distances, cutoff, skipped None-weight (NaN) edges and the "Contradictory
// paths found" check; run_tree also records parents and the first-seen order
// and stops at a target. Runs without the interpreter lock; pure C++: no
// Python here.
// Owned by traversal; the paths, distance and centrality modules build on it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/traversal/heap.h"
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
struct DijkstraLengths {
  Vec<std::uint32_t> order;
  Vec<double> dist;  // dist[i] is the distance of order[i]
};

// A reusable single-source search state. One thread uses a state at a time;
// any number of states may search one graph at once. A state serves graphs
// of any size: its arrays grow to the largest one searched and a run resets
// only what the previous run touched.
struct DijkstraState {
  DijkstraState() = default;
  // Arrays for n nodes up front: the only allocation of size n.
  explicit DijkstraState(std::uint64_t n);

  // Clears the marks of the previous run (whichever way it ended), empties
  // the lists and heaps and grows the arrays (parent too with `parents`) to
  // at least n entries; then every mark below n is clear and `n` is n. run
  // and run_tree start with it; searches of their own over these arrays
  // (which keep `touched` as the list of marked nodes) call it directly.
  void reset(std::uint64_t n, bool parents);

  // One search from `source` over the rows of `csr`. `weights` is absent
  // (every slot costs 1.0) or one value per slot of csr; a NaN weight hides
  // its slot. A present cutoff skips every candidate distance above it (a
  // NaN cutoff skips nothing). Returns nothing when the search completed
  // (then `order` and dist[u] for u in order are the result) and the error
  // value NegativeCycle when it stopped on a contradiction (order and dist
  // are then partial). The next run starts clean either way, resetting only
  // what this run touched. Preconditions (internal failure otherwise):
  // source below the rows of csr, targets below its row count, the weight slice covers
  // every slot.
  [[nodiscard]] std::optional<NegativeCycle> run(const graph::Csr& csr,
                                                 std::optional<std::span<const double>> weights,
                                                 std::uint32_t source, std::optional<double> cutoff);

  // run, also recording how every node was reached, as the path trees of
  // NetworkX's _dijkstra_multisource(paths=...) do: after a completed
  // search, parent[v] is the node the last tentative distance of v came from
  // (NO_PARENT for the source) for every v of `touched`, and `touched` is
  // the first-seen order. With a target, the search ends as soon as the
  // target is settled (its row is not scanned); a target that is never
  // settled (also one at or beyond n) changes nothing. The parent slots of
  // nodes outside `touched` are stale.
  [[nodiscard]] std::optional<NegativeCycle> run_tree(const graph::Csr& csr,
                                                      std::optional<std::span<const double>> weights,
                                                      std::uint32_t source, std::optional<double> cutoff,
                                                      std::optional<std::uint64_t> target);

  // The settled nodes of the last run and their distances.
  DijkstraLengths lengths() const;

  std::uint64_t n = 0;  // nodes of the graph being searched (the last reset)
  // Best distance so far of a seen node; once the node is settled, its final
  // distance (the first entry popped for a node always carries the latest
  // tentative distance, so one array serves both).
  Vec<double> dist;
  // Per node: 0 not seen, SEEN (has a tentative distance), SETTLED; at
  // least n entries, only those of `touched` nonzero.
  Vec<std::uint8_t> mark;
  Vec<std::uint32_t> order;    // settled nodes in settling order
  Vec<std::uint32_t> touched;  // nodes marked by the last run, in marking order
  Vec<std::uint32_t> parent;   // run_tree only: parent of each node of `touched`
  DijkstraHeaps heaps;

  static constexpr std::uint8_t SEEN = 1;
  static constexpr std::uint8_t SETTLED = 2;
};

// The relaxation rule of NetworkX's _dijkstra_multisource and
// bidirectional_dijkstra, used by the bidirectional search (the engine's loop
// writes the same rule out by hand, which its hot loop needs):
// offers v (marked in `mark` with DijkstraState's values, distances in
// `dist`) the candidate distance vu. A settled v only checks for a
// contradiction (a strictly shorter path); a seen v takes vu only when it is
// strictly smaller (the first offer of an equal distance stands); a new v is
// marked and appended to `touched`. Improved: v took vu, and the caller
// pushes it and records its parent.
enum class Offer : std::uint8_t { Kept, Improved, Contradiction };
inline Offer offer(std::uint8_t* mark, double* dist, Vec<std::uint32_t>& touched, std::uint32_t v, double vu) {
  const std::uint8_t m = mark[v];
  if (m == DijkstraState::SETTLED) return dist[v] > vu ? Offer::Contradiction : Offer::Kept;
  if (m == DijkstraState::SEEN) {
    if (!(dist[v] > vu)) return Offer::Kept;
  } else {
    mark[v] = DijkstraState::SEEN;
    touched.push_back(v);
  }
  dist[v] = vu;
  return Offer::Improved;
}

// One search from `source` (< csr rows, checked by the caller): the settled
// nodes and distances, or the NegativeCycle error value.
Result<DijkstraLengths> dijkstra_lengths(const graph::Csr& csr, std::uint64_t n,
                                         std::optional<std::span<const double>> weights, std::uint32_t source,
                                         std::optional<double> cutoff);

}  // namespace tamsel::algorithms::traversal
