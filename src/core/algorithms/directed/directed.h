// The directed family: weakly and strongly connected components in
// NetworkX's orders, and topological generations with the in-degree counts
// behind them. Reads the graph only and runs on the calling thread (the
// Python methods release the interpreter lock around all but
// indegrees_after). Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <span>

#include "algorithms/traversal/traversal.h"
#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::directed {

using traversal::Components;

// NetworkX's weakly_connected_components: the breadth-first components of
// traversal::connected_components where each node's neighbours are its `out`
// row followed by its `pred` row (an undirected graph has no `pred`: its
// `out` rows alone give the same components).
Components weakly_connected_components(const graph::CoreGraph& g);

// NetworkX's strongly_connected_components (Pearce's algorithm with root
// flags, made iterative with explicit frames) over the `out` rows: roots in
// position order, successors in slot order, components in completion order.
// A component closed by its root lists the root first, then the pending
// nodes from the top down; when every node has been visited and a back edge
// reaches the current tree root, the rest is one component listed as the
// pending nodes bottom to top, then the frame stack bottom to top.
// Time linear in nodes plus slots; no recursion. Preconditions (internal
// failure otherwise): `out` has n rows with targets below n.
Components strongly_connected_components(const graph::Csr& out, std::uint64_t n);

// The generations of NetworkX's topological_generations, flat as in
// Components (one entry of `generations.starts` per generation plus one),
// and whether nodes were left on or behind a cycle.
struct Generations {
  Components generations;
  bool has_cycle = false;
};

// In-degree counts: one per node, the slot count of its `pred` row (of its
// `out` row when the graph has no `pred`).
Vec<std::uint64_t> indegrees(const graph::CoreGraph& g);

// NetworkX's topological_generations: the first generation is every node of
// in-degree 0 in position order; each next one the targets whose count
// reaches 0 while the current generation's out-rows are walked in order
// (one decrement per slot, so parallel slots count separately and a
// self-loop keeps its node from ever reaching 0).
Generations topological_generations(const graph::CoreGraph& g);

// The in-degree counts left once the `out` slots of every node of
// `processed` are removed, in position order. The entries are checked in
// order before any count changes; the first bad one fails the call:
// IndexError "node index out of range" at or beyond n, ValueError
// "position {p} is repeated in processed" for a repeat (a second removal
// would take counts below zero).
Result<Vec<std::uint64_t>> indegrees_after(const graph::CoreGraph& g, std::span<const std::uint32_t> processed);

}  // namespace tamsel::algorithms::directed
