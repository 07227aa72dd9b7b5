// The power iterations of eigenvector and Katz centrality. Every product
// and sum is its own rounded double operation, in NetworkX's order: the
// spread walks `order` and each row in slot order, the error sum walks
// `order`. One buffer per vector, reused across iterations.
#include "algorithms/spectral/spectral.h"

#include <algorithm>
#include <cmath>

#include "support/float_sum.h"

namespace tamsel::algorithms::spectral {

void Iteration::spread(std::span<const double> xlast, std::span<double> x) const {
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  double* xs = x.data();
  // for n in order: for nbr in G[n]: x[nbr] += xlast[n] * w
  if (weights) {
    const double* w = weights->data();
    for (const std::uint32_t v : order) {
      const double xv = xlast[v];
      for (std::uint64_t e = offsets[v], end = offsets[v + 1]; e < end; ++e) {
        xs[targets[e]] = w[e] * xv + xs[targets[e]];
      }
    }
  } else {
    for (const std::uint32_t v : order) {
      const double xv = xlast[v];
      for (std::uint64_t e = offsets[v], end = offsets[v + 1]; e < end; ++e) {
        xs[targets[e]] = xs[targets[e]] + xv;
      }
    }
  }
}

double Iteration::error(std::span<const double> x, std::span<const double> xlast) const {
  // sum(abs(x[n] - xlast[n]) for n in order)
  if (compensated) {
    CompensatedSum sum;
    for (const std::uint32_t v : order) sum.add(std::fabs(x[v] - xlast[v]));
    return sum.total();
  }
  double s = 0.0;
  for (const std::uint32_t v : order) s = s + std::fabs(x[v] - xlast[v]);
  return s;
}

std::optional<Vec<double>> eigenvector(std::span<const double> x0, const Iteration& it, NormStep norm) {
  if (it.max_iter == 0) return std::nullopt;
  const double limit = it.threshold();
  Vec<double> x(x0.begin(), x0.end());
  Vec<double> xlast(x.size());
  Vec<double> values(it.order.size());
  for (std::uint64_t k = 0; k < it.max_iter; ++k) {
    // x = xlast.copy(): the step multiplies by A + I.
    std::copy(x.begin(), x.end(), xlast.begin());
    it.spread(xlast, x);
    for (std::size_t i = 0; i < it.order.size(); ++i) values[i] = x[it.order[i]];
    // norm = hypot(*x.values()) or 1 (a NaN norm stays NaN)
    double d = norm.call(norm.ctx, values);
    if (d == 0.0) d = 1.0;
    for (double& value : x) value = value / d;
    if (it.error(x, xlast) < limit) return x;
  }
  return std::nullopt;
}

std::optional<Vec<double>> katz(double alpha, double beta, const Iteration& it) {
  if (it.max_iter == 0) return std::nullopt;
  const double limit = it.threshold();
  const std::size_t n = it.csr.num_rows();
  Vec<double> x(n, 0.0);
  Vec<double> x_new(n);
  for (std::uint64_t k = 0; k < it.max_iter; ++k) {
    std::fill(x_new.begin(), x_new.end(), 0.0);
    it.spread(x, x_new);
    // for n in order: x[n] = alpha * x[n] + beta
    for (const std::uint32_t v : it.order) x_new[v] = x_new[v] * alpha + beta;
    if (it.error(x_new, x) < limit) return x_new;
    std::swap(x, x_new);
  }
  return std::nullopt;
}

}  // namespace tamsel::algorithms::spectral
