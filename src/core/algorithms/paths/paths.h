// The paths family: searches that record how every node was reached (BFS
// and Dijkstra trees with parents), reachability, single shortest paths by
// bidirectional search, and the predecessor lists behind all shortest paths.
// Reads the graph only; runs without the interpreter lock. Pure C++: no
// Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/traversal/dijkstra.h"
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
std::optional<Vec<std::uint32_t>> bidirectional_bfs(const graph::Csr& out, const graph::Csr& back, std::uint64_t n,
                                                    std::uint32_t source, std::uint32_t target);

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

// One Dijkstra search that records how every settled node was reached.
struct DijkstraTree {
  Vec<std::uint32_t> order;       // settled nodes in settling order, the source first
  Vec<double> dist;               // dist[i]: final distance of order[i]
  Vec<std::uint32_t> parent;      // parent[i]: the parent of order[i] (NO_PARENT for the source)
  Vec<std::uint32_t> first_seen;  // nodes in the order they got a tentative distance, the source first
};

// NetworkX's _dijkstra_multisource from one source with paths and an
// optional target, over the rows of `csr` (n rows, every target below n)
// with an optional column (one value per slot; absent: unit costs; NaN
// hides a slot) and optional cutoff (candidates above it are dropped; NaN
// drops nothing). With a target the search ends once the target is settled;
// a target never settled, also one at or beyond n, gives the full search.
// source < n (checked by the caller). NegativeCycle when a settled node
// would get a strictly shorter distance. Runs on the calling thread with its
// search scratch: the cost is that of the nodes reached.
Result<DijkstraTree> dijkstra_tree(const graph::Csr& csr, std::uint64_t n,
                                   std::optional<std::span<const double>> weights, std::uint32_t source,
                                   std::optional<double> cutoff, std::optional<std::uint64_t> target);

// The shortest path found by dijkstra_tree from `source` to `target` (both
// below n): its distance and its nodes from source to target, or nullopt
// when the target is not settled (unreachable or beyond the cutoff).
struct DijkstraPath {
  double dist;
  Vec<std::uint32_t> nodes;
};
Result<std::optional<DijkstraPath>> dijkstra_path(const graph::Csr& csr, std::uint64_t n,
                                                  std::optional<std::span<const double>> weights,
                                                  std::uint32_t source, std::uint32_t target,
                                                  std::optional<double> cutoff);

// dijkstra_tree without target for every entry of `sources` (each below n,
// checked by the caller; order and duplicates kept), on the worker pool with
// one DijkstraState per piece. Entry i belongs to sources[i]; nullopt where
// that search met NegativeCycle.
Vec<std::optional<DijkstraTree>> dijkstra_tree_many(const graph::Csr& csr, std::uint64_t n,
                                                    std::span<const std::uint32_t> sources,
                                                    std::optional<std::span<const double>> weights,
                                                    std::optional<double> cutoff);

// How many sources a caller of dijkstra_tree_many hands to one call when it
// turns each call's trees into its own results before the next: max(1, T) *
// 8 for a pool of T threads (creates the pool). Small blocks keep the native
// trees of one block in cache-warm, reused memory.
std::size_t dijkstra_tree_block();

// All shortest paths.

// The lazy walk behind NetworkX's _build_paths_from_predecessors: the
// shortest-path predecessors of every node reached from the source, and a
// depth-first walk from the target back through them that stops at every
// complete path. The reached nodes are numbered by local ids (in the order
// reached, the source 0), so that the walk's memory is that of the reached
// part. Owns all of its memory; holds nothing of the graph.
struct AllPaths {
  // pred row i: the predecessors (local ids) of nodes[i] in the order they
  // were found.
  graph::Csr pred;
  Vec<std::uint32_t> nodes;       // local id -> node position
  Vec<std::uint32_t> path;  // stack of node positions: the target at the bottom, the node being extended on top
  Vec<std::uint32_t> path_ids;  // the local ids of `path`
  Vec<std::uint64_t> next_index;  // per path entry: index into its pred row of the next one to try
  Vec<std::uint8_t> on_path;  // per local id: currently on `path`
  std::uint32_t source = 0;
  bool yielded = false;  // the path on the stack was returned by the previous call
  bool skip_ends_pass = false;  // a predecessor already on the path goes back to the loop head
};

// The predecessors of NetworkX's all_shortest_paths from `source` to
// `target` (both below n) over the rows of `csr`. Without a column, BFS
// levels (nx.predecessor): a node's predecessors are the nodes one level
// closer that have a slot to it, once per slot. With a column, a Dijkstra
// search (dijkstra_predecessor_and_distance) that keeps every predecessor
// of equal distance, also of settled nodes, and skips NaN slots. nullopt
// when the target is not reached; NegativeCycle from the weighted search.
// Runs on the calling thread; the walk starts with the target alone on the
// stack.
Result<std::optional<AllPaths>> all_shortest_paths(const graph::Csr& csr, std::uint64_t n,
                                                   std::optional<std::span<const double>> weights,
                                                   std::uint32_t source, std::uint32_t target,
                                                   bool skip_ends_pass);

// Moves the walk to its next complete path: true when one is on `path`
// (read it from the top down: source first, target last), false when the
// walk is over (and on every later call). Each call ends: every step pushes
// a node not on the path, advances an index or pops.
bool next_path(AllPaths& walk);

}  // namespace tamsel::algorithms::paths
