// The traversal family: level-by-level breadth-first search from one or many
// sources (every reached node with its hop distance, in the order and with
// the stopping rule of NetworkX's single_source_shortest_path_length), the
// BFS and DFS edge orders, and connected components. The Dijkstra engine
// behind dijkstra_lengths is in dijkstra.h. Reads the graph only and runs
// without the interpreter lock; pure C++: no Python here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph/core_graph.h"
#include "support/alloc.h"

namespace tamsel::algorithms::traversal {

// Reached nodes in discovery order (the source first) and their levels.
struct BfsLengths {
  Vec<std::uint32_t> order;
  Vec<std::uint32_t> levels;  // levels[i] is the hop distance of order[i]
};

// Walks the rows of `csr` (n nodes) from `source` while the level being
// expanded is below `cutoff`: a node at hop distance d >= 1 is kept exactly
// when cutoff > d - 1 (cutoff <= 0 or NaN: the source alone; +inf: every
// reachable node). Within a level, nodes come in order of (discovering node,
// slot). Preconditions (internal failure otherwise): source < n, targets < n.
BfsLengths bfs_lengths(const graph::Csr& csr, std::uint64_t n, std::size_t source, double cutoff);

// Scratch for many bfs_lengths_into searches over graphs of n nodes: one
// flag per node, all clear between searches.
struct BfsScratch {
  Vec<std::uint8_t> seen;
  explicit BfsScratch(std::uint64_t n) : seen(n, 0) {}
};

// bfs_lengths into `out` (both lists emptied first, their capacity kept),
// with the flags of `scratch` (made for n nodes); the flags the search set
// are cleared again before it returns, so a scratch serves any number of
// searches without an allocation of size n.
void bfs_lengths_into(const graph::Csr& csr, std::uint64_t n, std::size_t source, double cutoff,
                      BfsScratch& scratch, BfsLengths& out);

// bfs_lengths for every entry of `sources` (each < n, checked by the caller),
// run on the worker pool; entry i is the search from sources[i].
std::vector<BfsLengths> bfs_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                                 double cutoff);

// BFS and DFS edge orders.

// Connected components.

}  // namespace tamsel::algorithms::traversal
