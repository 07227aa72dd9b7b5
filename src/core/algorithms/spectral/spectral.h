// Eigenvector and Katz centrality: power iterations over the successor rows
// that visit the nodes in a caller-given order, stop when the L1 change over
// that order falls below len(order) * tol, and give no result when max_iter
// iterations do not get there. Pure C++: no Python here. Katz runs without
// the interpreter lock; eigenvector calls its norm step once per iteration,
// which the caller may implement in Python (it then keeps the lock).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"

namespace tamsel::algorithms::spectral {

// The fixed inputs of one power iteration; borrowed, only read.
struct Iteration {
  const graph::Csr& csr;                          // the rows multiplied: the graph's out rows
  std::span<const std::uint32_t> order;           // visiting order (positions below n, repeats allowed)
  std::optional<std::span<const double>> weights; // one per slot of `csr`; absent: every edge 1.0
  std::uint64_t max_iter;
  double tol;
  bool compensated;  // error() uses CPython's compensated float sum

  // One multiplication by the adjacency, added into `x` in place: for v in
  // order, for each slot e of v with target t, x[t] = w[e] * xlast[v] + x[t]
  // (unweighted: x[t] = x[t] + xlast[v]). A position k times in `order` is
  // spread k times. Both spans hold n values.
  void spread(std::span<const double> xlast, std::span<double> x) const;

  // sum(|x[v] - xlast[v]| for v in order) from 0.0, plain left to right or
  // compensated; 0.0 for an empty order.
  double error(std::span<const double> x, std::span<const double> xlast) const;

  // The convergence threshold len(order) * tol.
  double threshold() const { return static_cast<double>(order.size()) * tol; }
};

// The norm of eigenvector's iterate: `call(ctx, values)` receives x[v] for
// the nodes v of `order`, in order, and returns their norm. It may throw; the
// exception passes through eigenvector unchanged, every buffer released.
struct NormStep {
  double (*call)(void* ctx, std::span<const double> values);
  void* ctx;
};

// NetworkX's eigenvector_centrality iteration from the normalised start
// vector `x0` (n values): x = xlast + A-spread of xlast; norm = norm(x over
// order), 0.0 replaced by 1.0; x /= norm over all n positions; converged when
// error(x, xlast) < len(order) * tol, returning x. Absent after max_iter
// iterations without convergence (at once when max_iter is 0, without
// calling the norm step); a NaN error never converges.
std::optional<Vec<double>> eigenvector(std::span<const double> x0, const Iteration& it, NormStep norm);

// NetworkX's katz_centrality before normalisation, from a zero vector: each
// iteration x_new = A-spread of x, then x_new[v] = x_new[v] * alpha + beta
// for v in order (repeats scaled again); converged when error(x_new, x) <
// len(order) * tol, returning x_new. Absent as for eigenvector.
std::optional<Vec<double>> katz(double alpha, double beta, const Iteration& it);

}  // namespace tamsel::algorithms::spectral
