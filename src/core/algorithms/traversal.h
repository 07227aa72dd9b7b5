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

// bfs_lengths for every entry of `sources` (each < n, checked by the caller),
// run on the worker pool; entry i is the search from sources[i].
std::vector<BfsLengths> bfs_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                                 double cutoff);

// BFS and DFS edge orders.

// Connected components.

// A partition of the nodes into components, flat: component k is
// members[starts[k] .. starts[k+1]). starts has one entry more than there
// are components (starts[0] = 0, the last = members.size()).
struct Components {
  Vec<std::uint32_t> members;
  Vec<std::uint64_t> starts;

  std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
  std::span<const std::uint32_t> component(std::size_t k) const {
    return {members.data() + starts[k], static_cast<std::size_t>(starts[k + 1] - starts[k])};
  }
};

// NetworkX's connected_components over the rows of `out` (n nodes), and with
// `also` given, over the rows of `out` followed by those of `also` (the
// weakly connected components walk successors, then predecessors). Start
// nodes in position order; members in breadth-first discovery order, start
// node first, so components come ordered by their smallest position. The
// graph's direction is not looked at. Runs on the calling thread.
// Preconditions (internal failure otherwise): both Csrs have n rows and
// targets below n.
Components connected_components(const graph::Csr& out, const graph::Csr* also, std::uint64_t n);

}  // namespace tamsel::algorithms::traversal
