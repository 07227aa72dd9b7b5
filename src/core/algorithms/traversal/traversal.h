// The traversal family: level-by-level breadth-first search from one or many
// sources (every reached node with its hop distance, in the order and with
// the stopping rule of NetworkX's single_source_shortest_path_length), the
// BFS and DFS edge orders, and connected components. The Dijkstra engine
// behind dijkstra_lengths is in dijkstra.h. Reads the graph only and runs
// without the interpreter lock; pure C++: no Python here.
#pragma once

#include <cstdint>
#include <span>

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
Vec<BfsLengths> bfs_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                         double cutoff);

// BFS and DFS edge orders.

// Tree edges (parents[i], children[i]) in emission order.
struct EdgeList {
  Vec<std::uint32_t> parents;
  Vec<std::uint32_t> children;
};

// The tree edges of NetworkX's generic_bfs_edges from `source` over the
// rows of `csr` (n nodes): levels of depth 0 to depth_limit - 1 are
// expanded (depth_limit <= 0: no edges), parents in discovery order, each
// parent's children in slot order; the walk returns once all n nodes are
// seen. Preconditions (internal failure otherwise): source < n, targets < n.
EdgeList bfs_edges(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, std::int64_t depth_limit);

// The edges of NetworkX's dfs_edges with a depth limit over the rows of
// `csr`, from each entry of `starts` in turn (each < n, checked by the
// caller): a start already seen is skipped; a new start emits the marker
// pair (s, s) and then its tree edges. A node on the path at depth
// depth_limit (a start has depth 1) is not expanded, but its unseen
// successors are emitted and marked seen. The walk keeps its frames on an
// explicit stack (no recursion): deep graphs cannot exhaust the call stack.
EdgeList dfs_forward(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> starts,
                     std::int64_t depth_limit);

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
