// Centrality kernels over a CoreGraph's rows. Each returns one value per
// node position; rescaling (normalisation, halving for undirected graphs,
// sampling factors) is the caller's. Run without the interpreter lock; pure
// C++: no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"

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

}  // namespace tamsel::algorithms::centrality
