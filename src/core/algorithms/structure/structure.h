// Structural answers in node positions: core numbers, the bipartiteness test,
// largest-first greedy colouring, label propagation and Kruskal's spanning
// forest, each in NetworkX's orders. Every function runs on the calling
// thread without the interpreter lock and only reads the graph; none uses the
// worker pool. Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::structure {

// Core numbers in node order by Batagelj-Zaversnik bucket peeling over each
// node's neighbour chain (out row, then the pred row of a directed graph), or
// absent when some node is its own out-neighbour (a self-loop). Linear in
// nodes plus slots.
std::optional<Vec<std::uint32_t>> core_number(const graph::CoreGraph& g);

// Whether the underlying undirected graph (out rows, then pred rows of a
// directed graph) can be two-coloured; stops at the first conflict. A
// self-loop makes a graph not bipartite; the empty graph is bipartite.
bool is_bipartite(const graph::CoreGraph& g);

struct Coloring {
  Vec<std::uint32_t> order;   // processing order (largest degree first, ties ascending)
  Vec<std::uint32_t> colors;  // colour of each node, indexed by position
};

// NetworkX greedy_color with strategy "largest_first": nodes sorted stably by
// `degrees` (one per node, NetworkX's degree), larger first; each takes the
// smallest colour absent from its already coloured out-neighbours.
Coloring greedy_color(const graph::Csr& out, std::span<const std::uint64_t> degrees);

// The counting step of label propagation for node v: `best` receives the
// labels of highest count among v's out-row targets, in first-seen order.
// `counts` (one per label, all zero) and `seen` (empty) are scratch and are
// left as they were found.
void most_frequent(const graph::Csr& out, std::uint32_t v, std::span<const std::uint32_t> labels,
                   Vec<std::uint32_t>& counts, Vec<std::uint32_t>& seen, Vec<std::uint32_t>& best);

// Final labels of NetworkX's label_propagation_communities, visiting `order`
// (positions below n, repeats allowed) in every update pass. Outside the
// termination precondition (an undirected graph and an order holding every
// node with a non-empty row) the passes may not settle: after a pass that
// changes no label, or after (slots + 1) passes, the labelling being still
// incomplete, ValueError "label propagation does not converge for this graph
// and order".
Result<Vec<std::uint32_t>> label_propagation(const graph::Csr& out, std::span<const std::uint32_t> order);

inline constexpr const char* LABELS_DO_NOT_CONVERGE =
    "label propagation does not converge for this graph and order";

struct Forest {
  Vec<std::uint32_t> us;  // first endpoint of each kept edge, in acceptance order
  Vec<std::uint32_t> vs;  // second endpoint
};

// The largest number of candidate records (record ids are 32-bit).
inline constexpr std::uint64_t KRUSKAL_MAX_RECORDS = 0xFFFFFFFFu;

// Kruskal's spanning forest as NetworkX's kruskal_mst_edges yields it:
// candidates in edges_in_order order (every slot of a directed graph), sorted
// stably by weight (descending when `maximum`; `weights` one value per out
// slot, absent: every edge weighs 1.0), kept when they join two trees.
// ValueError when the candidates exceed KRUSKAL_MAX_RECORDS; an internal
// failure "no NaN weights" when two or more candidates include a NaN weight.
Result<Forest> kruskal(const graph::CoreGraph& g, std::optional<std::span<const double>> weights, bool maximum);

}  // namespace tamsel::algorithms::structure
