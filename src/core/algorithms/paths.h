// The paths family: searches that record how every node was reached (BFS
// and Dijkstra trees with parents), reachability, single shortest paths by
// bidirectional search, and the predecessor lists behind all shortest paths.
// Reads the graph only; runs without the interpreter lock. Pure C++: no
// Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/dijkstra.h"
#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::paths {

// BFS trees and reachability.

// Discovered nodes in discovery order (the source first) and, parallel to
// them, the node whose row scan discovered each (NO_PARENT for the source).
struct BfsTree {
  Vec<std::uint32_t> order;
  Vec<std::uint32_t> parents;
};

// Breadth-first search from `source` over the rows of `csr` (n nodes) that
// scans the level of depth d only while cutoff > d: a node at hop distance
// d >= 1 is found exactly when it is reachable and cutoff > d - 1 (a cutoff
// of NaN or at most 0: the source alone; 2.5: up to 3 hops; +inf: every
// reachable node). No shortcut once every node is seen. Within a depth,
// nodes come by (position of the parent in order, slot). Preconditions
// (internal failure otherwise): source < n, targets < n.
BfsTree bfs_tree(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, double cutoff);

// bfs_tree for every entry of `sources` (each < n, checked by the caller),
// run on the worker pool; entry i is the search from sources[i].
Vec<BfsTree> bfs_tree_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                                   double cutoff);

// Bidirectional searches.

// NetworkX's bidirectional_shortest_path: the path from source to target
// (both included) found by alternating level expansions forward over `out`
// and backward over `back` (the predecessor rows in the caller's order; `out`
// itself for an undirected graph), always expanding the shorter fringe
// (forward on a tie). std::nullopt when there is no path; [source] when
// source == target. Preconditions: source, target < n; rows of n nodes.
std::optional<Vec<std::uint32_t>> bidirectional_bfs(const graph::Csr& out, const graph::Csr& back,
                                                    std::uint64_t n, std::uint32_t source, std::uint32_t target);

// A weighted path and its length, the total recorded where the two searches
// met (not a sum recomputed along the path).
struct WeightedPath {
  double dist;
  Vec<std::uint32_t> path;
};

// NetworkX's bidirectional_dijkstra: one pop forward over `out` with
// `out_weights`, then one backward over `back` with `back_weights`, and so
// on, until a popped node is settled in both directions. Absent columns
// cost 1.0 per slot; a NaN weight hides its slot. Both heaps share one push
// counter. std::nullopt when a heap runs empty (no path); (0.0, [source])
// when source == target; the error value ValueError("Contradictory paths
// found: negative weights?") when a search reaches a node it has settled by
// a strictly shorter path. Preconditions: source, target < n; each column
// covers its rows.
Result<std::optional<WeightedPath>> bidirectional_dijkstra(const graph::Csr& out,
                                                           std::optional<std::span<const double>> out_weights,
                                                           const graph::Csr& back,
                                                           std::optional<std::span<const double>> back_weights,
                                                           std::uint64_t n, std::uint32_t source,
                                                           std::uint32_t target);

// Dijkstra trees and paths.

// All shortest paths.

}  // namespace tamsel::algorithms::paths
