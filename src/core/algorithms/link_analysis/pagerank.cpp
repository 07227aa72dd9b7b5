// PageRank by power iteration. The transition weights are made once per
// call, one per reverse slot; each iteration then computes every node's new
// score from the old vector alone (so the node loop may run on the pool in
// any split), and the dangling sum and the error sum on the calling thread.
#include <algorithm>
#include <cmath>
#include <utility>

#include "algorithms/link_analysis/link_analysis.h"
#include "parallel/pool.h"

namespace tamsel::algorithms::link_analysis {
namespace {

// Nodes per item of the parallel node loop.
constexpr std::uint64_t NODES_PER_ITEM = 2048;

struct Iteration {
  const graph::Csr& rev;
  const Vec<double>& w;   // transition weight per reverse slot
  const Vec<double>& p;   // teleport vector
  const Vec<double>& dw;  // dangling-weight vector
  double alpha;
  double one_minus_alpha;

  // x_new[i] = (1 - alpha) * p[i] + (sum_e x[u] * W[e] + D * dw[i]) * alpha
  double update(const double* x, double dangling_sum, std::uint32_t i) const {
    const std::uint64_t begin = rev.offsets[i], end = rev.offsets[i + 1];
    const std::uint32_t* targets = rev.targets.data();
    double s = -0.0;
    if (begin != end) {
      s = x[targets[begin]] * w[begin];
      for (std::uint64_t e = begin + 1; e < end; ++e) s = s + x[targets[e]] * w[e];
    }
    const double t = dangling_sum * dw[i];
    const double st = (s + t) * alpha;
    return one_minus_alpha * p[i] + st;
  }
};

}  // namespace

Vec<double> normalized(std::span<const double> v) {
  double s = -0.0;
  for (const double x : v) s = s + x;
  Vec<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] / s;
  return out;
}

std::optional<Vec<double>> pagerank(const graph::Csr& out, const graph::Csr& rev, std::uint64_t n,
                                    std::optional<std::span<const double>> forward,
                                    std::optional<std::span<const double>> reverse, double alpha,
                                    std::optional<std::span<const double>> personalization,
                                    std::optional<std::span<const double>> nstart,
                                    std::optional<std::span<const double>> dangling, std::uint64_t max_iter,
                                    double tol, bool return_previous) {
  if (n == 0) return Vec<double>{};
  const double N = static_cast<double>(n);

  // Out-weight sums in slot order; a node without out-weight (no slot, or a
  // sum equal to 0.0) is dangling and keeps the inverse 0.0.
  Vec<double> inverse(n, 0.0);
  Vec<std::uint8_t> is_dangling(n, 0);
  for (std::uint64_t u = 0; u < n; ++u) {
    const graph::SlotRange r = out.slots(static_cast<std::uint32_t>(u));
    if (r.begin == r.end) {
      is_dangling[u] = 1;
      continue;
    }
    double s = -0.0;
    for (std::uint64_t e = r.begin; e < r.end; ++e) s = s + (forward ? (*forward)[e] : 1.0);
    if (s == 0.0) {
      is_dangling[u] = 1;
    } else {
      inverse[u] = 1.0 / s;
    }
  }
  Vec<std::uint64_t> dangling_nodes;
  for (std::uint64_t u = 0; u < n; ++u) {
    if (is_dangling[u]) dangling_nodes.push_back(u);
  }

  // W[e] = 1/S[u] * weight for the reverse slot e of v whose target is u.
  Vec<double> w(rev.num_slots());
  for (std::uint64_t e = 0; e < rev.num_slots(); ++e) {
    w[e] = inverse[rev.targets[e]] * (reverse ? (*reverse)[e] : 1.0);
  }

  Vec<double> x = nstart ? normalized(*nstart) : Vec<double>(n, 1.0 / N);
  const Vec<double> p = personalization ? normalized(*personalization) : Vec<double>(n, 1.0 / N);
  const Vec<double> dw = dangling ? normalized(*dangling) : p;
  Vec<double> x_new(n, 0.0);

  const Iteration it{rev, w, p, dw, alpha, 1.0 - alpha};
  const bool parallel = n >= PAGERANK_PARALLEL_NODES;
  const std::uint64_t items = (n + NODES_PER_ITEM - 1) / NODES_PER_ITEM;
  for (std::uint64_t k = 0; k < max_iter; ++k) {
    double d = -0.0;
    for (const std::uint64_t j : dangling_nodes) d = d + x[j];

    const double* xs = x.data();
    double* xn = x_new.data();
    if (parallel) {
      parallel::for_each(
          items, [] { return 0; },
          [&](int&, std::size_t item) {
            const std::uint64_t begin = item * NODES_PER_ITEM;
            const std::uint64_t end = std::min(n, begin + NODES_PER_ITEM);
            for (std::uint64_t i = begin; i < end; ++i) xn[i] = it.update(xs, d, static_cast<std::uint32_t>(i));
          });
    } else {
      for (std::uint64_t i = 0; i < n; ++i) xn[i] = it.update(xs, d, static_cast<std::uint32_t>(i));
    }

    double err = -0.0;
    for (std::uint64_t i = 0; i < n; ++i) err = err + std::fabs(x_new[i] - x[i]);
    std::swap(x, x_new);
    if (err < tol * N) return return_previous ? std::move(x_new) : std::move(x);
  }
  return std::nullopt;
}

}  // namespace tamsel::algorithms::link_analysis
