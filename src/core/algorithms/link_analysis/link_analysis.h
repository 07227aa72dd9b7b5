// Link analysis: PageRank by power iteration of the row-normalised
// transition matrix, evaluated entry by entry with plain left-to-right sums,
// so that the per-node loop gives the same bits on the calling thread and on
// the worker pool. Runs without the interpreter lock; pure C++: no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"

namespace tamsel::algorithms::link_analysis {

// Graphs of this many nodes or more run the per-node update on the pool.
inline constexpr std::uint64_t PAGERANK_PARALLEL_NODES = 20000;

// PageRank scores in node order, as NetworkX's pagerank computes them:
// x = alpha * (x @ A + sum(x[dangling]) * dw) + (1 - alpha) * p, until
// sum |x - x_last| < n * tol. `out` and `rev` are the forward and reverse
// rows (pred of a directed graph, out of an undirected one); `forward` and
// `reverse` the weight column aligned with each (absent: every edge weighs
// 1.0). `personalization`, `nstart` and `dangling` (n values each, absent:
// uniform; dangling absent: p) are normalised by their plain sums. With
// `return_previous`, the iterate before the converged one is returned.
// Absent when max_iter iterations do not converge (a NaN never converges);
// empty for an empty graph. Below PAGERANK_PARALLEL_NODES nodes the pool is
// not used.
std::optional<Vec<double>> pagerank(const graph::Csr& out, const graph::Csr& rev, std::uint64_t n,
                                    std::optional<std::span<const double>> forward,
                                    std::optional<std::span<const double>> reverse, double alpha,
                                    std::optional<std::span<const double>> personalization,
                                    std::optional<std::span<const double>> nstart,
                                    std::optional<std::span<const double>> dangling, std::uint64_t max_iter,
                                    double tol, bool return_previous);

// `v` divided by its plain sum (taken in index order from -0.0); no test for
// a zero or non-finite sum.
Vec<double> normalized(std::span<const double> v);

}  // namespace tamsel::algorithms::link_analysis
