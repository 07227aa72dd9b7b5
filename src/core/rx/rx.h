// The rustworkx-order graph and its searches. build_rx lays out a
// CoreGraph whose rows list a node's neighbours as rustworkx (through its
// petgraph graph) does when the edges were added in the given order: newest
// edge first, an undirected node's outgoing edges before its incoming ones.
// The searches reproduce rustworkx's strongly connected components
// (petgraph's Kosaraju), topological sort and Dijkstra lengths by walking
// rows in slot order, so on such a graph they visit nodes exactly as
// rustworkx does; they run on any CoreGraph all the same. Pure C++: no
// Python here; the searches run without the interpreter lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "algorithms/traversal/traversal.h"
#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::rx {

// The weight column that holds build_rx's per-edge costs.
inline constexpr std::string_view COST_COLUMN = "__rx_cost__";

// The graph of rustworkx's PyDiGraph (directed) or PyGraph after
// add_nodes_from(range(n)) and add_edges_from(zip(src, dst)): out-entries
// (src[i], dst[i], i) and in-entries (dst[i], src[i], i) for i from m-1
// down to 0 (undirected: in-entries without self-loops, placed after the
// out-entries in the same rows). With `costs`, the column COST_COLUMN holds
// costs[edge index] for every slot (and every pred slot), all flags false.
// ValueError "edge arrays differ in length" when dst or costs differ from
// src in length; ValueError for a node count of 2^32 or more or an edge list
// of 2^32 entries or more (positions and edge indices are 32-bit); then
// ValueError "edge endpoint out of range" for the first src value >= n,
// else the first dst value >= n. Nothing is built when one is raised.
Result<graph::CoreGraph> build_rx(std::uint64_t n, bool directed, std::span<const std::uint32_t> src,
                                  std::span<const std::uint32_t> dst,
                                  std::optional<std::span<const double>> costs);

// One step of petgraph's Dfs::next over `rows`: pops positions off `stack`
// until one is not discovered (false when the stack runs empty first), marks
// it and pushes every target of its row, in slot order, that is not
// discovered; returns true and sets `found` to it.
bool dfs_next(const graph::Csr& rows, Vec<std::uint32_t>& stack, std::uint8_t* discovered, std::uint64_t n,
              std::uint32_t& found);

// petgraph's kosaraju_scc: the finish order of a post-order walk over
// `reverse` (roots ascending), then the components found by depth-first
// walks over `out` from that order's last entry to its first, each with its
// members in the order they were marked. `reverse` is the graph's `pred`
// rows, or its `out` rows when it has none.
algorithms::traversal::Components rx_scc(const graph::Csr& out, const graph::Csr& reverse, std::uint64_t n);

// petgraph's toposort: the reversed finish order of a post-order walk over
// `out` (roots ascending), or nothing when a scanned row holds a self-loop or
// the cycle check over `reverse` (two dfs_next steps from each candidate
// with one shared discovered set) finds a second node.
std::optional<Vec<std::uint32_t>> rx_toposort(const graph::Csr& out, const graph::Csr& reverse, std::uint64_t n);

// rustworkx's Dijkstra lengths from `source` (< n) over `out` with one cost
// per slot: the distance of every node settled before the search ended
// (it ends when the heap is empty or when `goal` is settled), NaN for the
// others. Every scanned slot's cost is tested first: ValueError "NaN weights
// not supported." for NaN, "Negative weights not supported." for any other
// cost that is not >= 0.0 (-0.0 passes). A node is recorded when first
// reached, even at an infinite distance; later only a strictly smaller
// distance replaces it. Ties leave the heap in push order.
// Uses the shared 4-ary heap of the weighted searches (HeapKey order).
Result<Vec<double>> rx_dijkstra(const graph::Csr& out, std::uint64_t n, std::span<const double> costs,
                                std::uint32_t source, std::optional<std::uint64_t> goal);

}  // namespace tamsel::rx
