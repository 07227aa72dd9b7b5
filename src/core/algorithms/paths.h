// The paths family: searches that record how every node was reached (BFS
// and Dijkstra trees with parents), reachability, single shortest paths by
// bidirectional search, and the predecessor lists behind all shortest paths.
// Reads the graph only; runs without the interpreter lock. Pure C++: no
// Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algorithms/dijkstra.h"
#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::paths {

// BFS trees and reachability.

// Bidirectional searches.

// Dijkstra trees and paths.

// One Dijkstra search that records how every node was reached.
struct DijkstraTree {
  Vec<std::uint32_t> order;       // settled nodes in settling order, the source first
  Vec<double> dist;               // dist[i]: final distance of order[i]
  Vec<std::uint32_t> parent;      // per node (n entries); NO_PARENT for the source and unseen nodes
  Vec<std::uint32_t> first_seen;  // nodes in the order they got a tentative distance, the source first
};

// A DijkstraTree with the per-node parent array cut down to the parent of
// each `order` entry (the tuple form the Python methods return).
struct DijkstraTreeLists {
  Vec<std::uint32_t> order;
  Vec<double> dist;
  Vec<std::uint32_t> parent;  // parent[i]: the parent of order[i] (NO_PARENT first)
  Vec<std::uint32_t> first_seen;
};

// NetworkX's _dijkstra_multisource from one source with paths and an
// optional target, over the rows of `csr` (n rows, every target below n)
// with an optional column (one value per slot; absent: unit costs; NaN
// hides a slot) and optional cutoff (candidates above it are dropped; NaN
// drops nothing). With a target the search ends once the target is settled;
// a target never settled, also one at or beyond n, gives the full search.
// source < n (checked by the caller). NegativeCycle when a settled node
// would get a strictly shorter distance. Runs on the calling thread.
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
std::vector<std::optional<DijkstraTreeLists>> dijkstra_tree_many(
    const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
    std::optional<std::span<const double>> weights, std::optional<double> cutoff);

// How many sources a caller of dijkstra_tree_many hands to one call when it
// turns each call's trees into its own results before the next: max(1, T) *
// 8 for a pool of T threads (creates the pool). Small blocks keep the native
// trees of one block in cache-warm, reused memory.
std::size_t dijkstra_tree_block();

// All shortest paths.

// The lazy walk behind NetworkX's _build_paths_from_predecessors: the
// shortest-path predecessors of every node reached from the source, and a
// depth-first walk from the target back through them that stops at every
// complete path. Owns all of its memory; holds nothing of the graph.
struct AllPaths {
  // pred row v: v's predecessors in the order they were found (a node the
  // search never reached has an empty row).
  graph::Csr pred;
  Vec<std::uint32_t> path;        // stack: the target at the bottom, the node being extended on top
  Vec<std::uint64_t> next_index;  // per path entry: index into its pred row of the next one to try
  Vec<std::uint8_t> on_path;      // per node: currently on `path`
  std::uint32_t source = 0;
  bool yielded = false;           // the path on the stack was returned by the previous call
  bool skip_ends_pass = false;    // a predecessor already on the path goes back to the loop head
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
