// Edge betweenness: the Brandes passes and chunked driver of node
// betweenness with a backward pass that credits edges. Weighted, the pass
// is NetworkX's _accumulate_edges over the predecessor lists; unweighted, each
// node pulls its dependency from the next level through its own out row, so
// no predecessor lists are kept. Pure C++: no Python here.
#include "algorithms/centrality/brandes.h"
#include "algorithms/centrality/centrality.h"

namespace tamsel::algorithms::centrality {
namespace {

// while S: w = S.pop(); coeff = (1 + delta[w]) / sigma[w]
//   for v in P[w]: c = sigma[v] * coeff; betweenness[edge(v, w)] += c; delta[v] += c
void push_edges(BcState& st, std::span<const std::uint32_t> ids, Vec<double>& partial) {
  double* delta = st.delta.data();
  const double* sigma = st.sigma.data();
  double* out = partial.data();
  for (std::size_t i = st.order.size(); i-- > 0;) {
    const std::uint32_t w = st.order[i];
    const double coeff = (delta[w] + 1.0) / sigma[w];
    const Vec<std::uint32_t>& preds = st.preds[w];
    const Vec<std::uint64_t>& slots = st.pred_edges[w];
    for (std::size_t j = 0; j < preds.size(); ++j) {
      const std::uint32_t v = preds[j];
      const double c = sigma[v] * coeff;
      const std::uint32_t id = ids[slots[j]];
      out[id] = out[id] + c;
      delta[v] = c + delta[v];
    }
  }
}

// The same credits gathered at the nearer end: for w in reverse settle
// order, for each slot e of w's row leading to x one level further,
//   c = (delta[x] + 1) / sigma[x] * sigma[w]; betweenness[edge(e)] += c; delta[w] += c
// Every x is finished before w (later in the settle order), so once w's row
// is done its dependency is final and delta[w] is replaced by its
// coefficient (delta[w] + 1) / sigma[w], which the nodes one level nearer
// read: the same value as computing it per slot, with one division per node.
void pull_edges(BcState& st, const graph::Csr& out, std::span<const std::uint32_t> ids, Vec<double>& partial) {
  double* delta = st.delta.data();
  const double* sigma = st.sigma.data();
  const std::uint32_t* level = st.level.data();
  const std::uint64_t* offsets = out.offsets.data();
  const std::uint32_t* targets = out.targets.data();
  double* credit = partial.data();
  for (std::size_t i = st.order.size(); i-- > 0;) {
    const std::uint32_t w = st.order[i];
    const std::uint32_t next = level[w] + 1;
    const double sw = sigma[w];
    double dw = delta[w];
    for (std::uint64_t e = offsets[w], end = offsets[w + 1]; e < end; ++e) {
      const std::uint32_t x = targets[e];
      if (level[x] != next) continue;
      const double c = delta[x] * sw;
      const std::uint32_t id = ids[e];
      credit[id] = credit[id] + c;
      dw = c + dw;
    }
    delta[w] = (dw + 1.0) / sw;
  }
}

}  // namespace

Vec<double> edge_betweenness(const graph::Csr& out, std::optional<std::span<const double>> column,
                             std::span<const std::uint32_t> edge_ids, std::uint64_t m,
                             std::span<const std::uint32_t> sources) {
  return brandes_chunks(out, column, BcMode::WeightedEdges, m, sources,
                        [&](BcState& st, std::uint32_t, Vec<double>& partial) {
                          for (const std::uint32_t v : st.order) st.delta[v] = 0.0;
                          if (column) {
                            push_edges(st, edge_ids, partial);
                          } else {
                            pull_edges(st, out, edge_ids, partial);
                          }
                        });
}

}  // namespace tamsel::algorithms::centrality
