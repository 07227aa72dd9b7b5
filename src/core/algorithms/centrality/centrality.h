// Centrality kernels over a CoreGraph's rows: node and edge betweenness,
// closeness and harmonic centrality. Each returns raw values by node
// position, edge id or source; rescaling (normalisation, halving for
// undirected graphs, sampling factors) and the choice of which nodes count
// are the caller's. Run without the interpreter lock, on the worker pool;
// pure C++: no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::centrality {

// Brandes betweenness: the raw sums over `sources` (in list order, duplicates
// counted) that NetworkX accumulates before rescaling. `out` is walked
// forwards, `rev` (pred of a directed graph, out of an undirected one) by the
// unweighted backward pass. `column` (one value per out slot) selects the
// weighted pass. With `endpoints`, each source adds the number of nodes it
// reaches to itself and 1.0 more to every node it reaches. The sources are
// cut into at most 64 chunks that run on the worker pool, each with its own
// state and partial vector; the partials are added in chunk order, so the
// result depends on n and the number of sources, never on the pool size.
// n zeros (without touching the pool) when there is no source or no node.
Vec<double> betweenness(const graph::Csr& out, const graph::Csr& rev,
                        std::optional<std::span<const double>> column, bool endpoints,
                        std::span<const std::uint32_t> sources);

// Brandes edge betweenness: the raw sums over `sources` (list order,
// duplicates counted) that NetworkX accumulates before rescaling, one per
// edge id. `edge_ids` holds the id (below m) of every slot of `out`, as
// CoreGraph::edge_ids numbers them. Weighted (column present): NetworkX's
// push form over the predecessor lists, credit to the slot's edge and then
// to the predecessor's dependency. Unweighted: each node gathers its
// dependency from the slots of its out row that lead one level further
// (pull form), in its own slot order. Chunked on the pool as betweenness,
// with the budget taken on max(m, n) values per chunk; m zeros without
// touching the pool when there is no source, no node or no edge.
Vec<double> edge_betweenness(const graph::Csr& out, std::optional<std::span<const double>> column,
                             std::span<const std::uint32_t> edge_ids, std::uint64_t m,
                             std::span<const std::uint32_t> sources);

// Closeness of every entry of `sources` (each below n), in source order:
// searches over `rev` (the rows walked backwards from a node: predecessors
// of a directed graph, neighbours of an undirected one). No column: hop
// distances from the bit-parallel BFS statistics; with one: one Dijkstra run
// per source on the pool, distances summed left to right in settling order
// from 0.0. A source reaching k nodes (itself included) at total distance t
// gets (k - 1) / t, times (k - 1) / (n - 1) with `wf_improved`; 0.0 unless
// t > 0 and n >= 2. Error: NegativeCycle when any weighted search meets one
// (the remaining sources are then skipped).
Result<Vec<double>> closeness(const graph::Csr& rev, std::uint64_t n,
                              std::optional<std::span<const double>> column, bool wf_improved,
                              std::span<const std::uint32_t> sources);

// Harmonic centrality sums: for every source (list order, duplicates
// counted), a search forward over `out` (breadth-first without a column,
// Dijkstra with one) and, for every reached node u at a distance d != 0
// with in_nbunch[u] set, sums[u] = 1.0 / d + sums[u] and mask[u] = 1.
// Searches run on the pool in batches of 4 per worker thread; terms are
// added on the calling thread in source order. in_nbunch has n entries.
// Error: NegativeCycle when any search meets one.
struct HarmonicSums {
  Vec<double> sums;         // n values
  Vec<std::uint8_t> mask;   // n flags: some term was added
};
Result<HarmonicSums> harmonic(const graph::Csr& out, std::uint64_t n,
                              std::optional<std::span<const double>> column,
                              std::span<const std::uint32_t> sources, std::span<const std::uint8_t> in_nbunch);

}  // namespace tamsel::algorithms::centrality
