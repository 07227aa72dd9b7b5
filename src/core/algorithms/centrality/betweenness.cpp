// Node betweenness: Brandes passes over chunks of sources on the worker pool,
// each chunk accumulating its own partial vector, and the partials added on
// the calling thread in chunk order. With one source per chunk (up to 64
// sources) every node's value is NetworkX's left-to-right sum over the
// sources; with larger chunks it is the chunk-ordered sum of per-chunk sums.
#include "algorithms/centrality/brandes.h"
#include "algorithms/centrality/centrality.h"

namespace tamsel::algorithms::centrality {
namespace {

// The backward pass of one source: NetworkX's _accumulate_basic /
// _accumulate_endpoints over the settle order of `st`.
//   while S: w = S.pop(); coeff = (1 + delta[w]) / sigma[w]
//            for v in P[w]: delta[v] += sigma[v] * coeff
//            if w != s: betweenness[w] += delta[w] (+ 1 with endpoints)
// Each predecessor receives one term per w, so walking the reverse row
// filtered by level (unweighted) gives the same sums as predecessor lists.
void accumulate(BcState& st, const graph::Csr& rev, bool weighted, bool endpoints, std::uint32_t s,
                Vec<double>& partial) {
  if (endpoints) partial[s] = static_cast<double>(st.order.size() - 1) + partial[s];
  for (const std::uint32_t v : st.order) st.delta[v] = 0.0;
  const double e = endpoints ? 1.0 : 0.0;
  double* delta = st.delta.data();
  const double* sigma = st.sigma.data();
  for (std::size_t i = st.order.size(); i-- > 0;) {
    const std::uint32_t w = st.order[i];
    const double coeff = (delta[w] + 1.0) / sigma[w];
    if (weighted) {
      for (const std::uint32_t v : st.preds[w]) delta[v] = delta[v] + sigma[v] * coeff;
    } else {
      // Predecessors sit one level above w; the source (level 0) has none.
      // Other neighbours receive 0.0, which keeps their bits (dependencies
      // are never -0.0; an unreached node's stale value is never read).
      const std::uint32_t* level = st.level.data();
      const std::uint32_t lw = level[w];
      if (lw != 0) {
        for (const std::uint32_t v : rev.neighbors(w)) {
          delta[v] = delta[v] + keep_or_zero(sigma[v] * coeff, level[v] == lw - 1);
        }
      }
    }
    if (w != s) partial[w] = partial[w] + (delta[w] + e);
  }
}

}  // namespace

Vec<double> betweenness(const graph::Csr& out, const graph::Csr& rev,
                        std::optional<std::span<const double>> column, bool endpoints,
                        std::span<const std::uint32_t> sources) {
  const bool weighted = column.has_value();
  return brandes_chunks(out, column, BcMode::Weighted, out.num_rows(), sources,
                        [&](BcState& st, std::uint32_t s, Vec<double>& partial) {
                          accumulate(st, rev, weighted, endpoints, s, partial);
                        });
}

}  // namespace tamsel::algorithms::centrality
