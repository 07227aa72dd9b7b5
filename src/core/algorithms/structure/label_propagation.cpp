// Label propagation as NetworkX's label_propagation_communities runs it,
// given its visiting order: update passes over `order` until every node with
// neighbours holds one of its most frequent neighbour labels. Pure C++: no
// Python here.
#include <algorithm>

#include "algorithms/structure/row_prefetch.h"
#include "algorithms/structure/structure.h"

namespace tamsel::algorithms::structure {

void most_frequent(const graph::Csr& out, std::uint32_t v, std::span<const std::uint32_t> labels,
                   Vec<std::uint32_t>& counts, Vec<std::uint32_t>& seen, Vec<std::uint32_t>& best) {
  best.clear();
  std::uint32_t max = 0;
  walk_row(
      out.neighbors(v), [&](std::uint32_t t) { prefetch(&labels[t]); },
      [&](std::uint32_t t) {
        const std::uint32_t l = labels[t];
        if (counts[l] == 0) seen.push_back(l);
        max = std::max(max, ++counts[l]);
      });
  // Counts are reset only where they were touched.
  for (std::uint32_t l : seen) {
    if (counts[l] == max) best.push_back(l);
    counts[l] = 0;
  }
  seen.clear();
}

namespace {

bool contains(const Vec<std::uint32_t>& list, std::uint32_t x) {
  for (std::uint32_t y : list)
    if (y == x) return true;
  return false;
}

}  // namespace

Result<Vec<std::uint32_t>> label_propagation(const graph::Csr& out, std::span<const std::uint32_t> order) {
  const std::uint64_t n = out.num_rows();
  Vec<std::uint32_t> labels(n);
  for (std::uint64_t v = 0; v < n; ++v) labels[v] = static_cast<std::uint32_t>(v);
  Vec<std::uint32_t> counts(n, 0);
  Vec<std::uint32_t> seen;
  Vec<std::uint32_t> best;
  const auto empty_row = [&](std::uint32_t v) { return out.offsets[v] == out.offsets[v + 1]; };
  const auto fetch = [&](std::uint32_t t) { prefetch(&labels[t]); };

  // all(labels[v] in most_frequent(v) for v in G if G[v])
  const auto complete = [&] {
    for (std::uint64_t v = 0; v < n; ++v) {
      const auto p = static_cast<std::uint32_t>(v);
      if (v + 1 < n) prefetch_row_states(out, p + 1, fetch);  // rows in order: only their labels scatter
      if (empty_row(p)) continue;
      most_frequent(out, p, labels, counts, seen, best);
      if (!contains(best, labels[p])) return false;
    }
    return true;
  };

  // On an undirected graph with every non-isolated node in `order`, each
  // label change adds a same-label edge and a pass on an incomplete labelling
  // changes some label, so (slots + 1) passes always suffice.
  const std::uint64_t max_passes = out.num_slots() + 1;
  for (std::uint64_t passes = 0; !complete(); ++passes) {
    if (passes == max_passes) return value_error(LABELS_DO_NOT_CONVERGE);
    bool changed = false;
    const auto node_at = [&](std::uint64_t k) { return order[k]; };
    for (std::uint64_t k = 0; k < order.size(); ++k) {
      prefetch_ahead(out, k, order.size(), node_at, fetch);
      const std::uint32_t v = order[k];
      if (empty_row(v)) continue;
      most_frequent(out, v, labels, counts, seen, best);
      std::uint32_t next = labels[v];
      if (best.size() == 1) {
        next = best[0];
      } else if (!contains(best, next)) {
        next = *std::max_element(best.begin(), best.end());
      }
      changed |= next != labels[v];
      labels[v] = next;
    }
    // The same labels would fail the same test again.
    if (!changed) return value_error(LABELS_DO_NOT_CONVERGE);
  }
  return labels;
}

}  // namespace tamsel::algorithms::structure
