// Brandes single-source passes: breadth-first and Dijkstra shortest-path
// counting with sparse resets. The weighted pass reproduces NetworkX's
// _single_source_dijkstra_path_basic step by step: its heap of
// (dist, counter, pred, node) tuples popped in (dist by total order,
// counter) order, stale tuples dropped when they surface, the count added
// when a node is settled, equal-distance predecessors in the order found.
#include "algorithms/centrality/brandes.h"

namespace tamsel::algorithms::centrality {

BcState BcState::make(std::uint64_t n, BcMode mode) {
  BcState s;
  s.mode = mode;
  s.sigma.assign(n, 0.0);
  s.delta.assign(n, 0.0);
  s.order.reserve(n);
  if (mode != BcMode::Unweighted) {
    s.finalized.assign(n, 0);
    s.seen.assign(n, 0);
    s.tentative.assign(n, 0.0);
    s.preds.resize(n);
    if (mode == BcMode::WeightedEdges) s.pred_edges.resize(n);
  } else {
    s.level.assign(n, UNREACHED);
  }
  return s;
}

void BcState::bfs(const graph::Csr& csr, std::uint32_t source) {
  for (const std::uint32_t v : order) {
    level[v] = UNREACHED;
    sigma[v] = 0.0;
  }
  order.clear();
  sigma[source] = 1.0;
  level[source] = 0;
  order.push_back(source);
  // for w in G[v]: if w not in D: Q.append(w); D[w] = Dv + 1
  //                if D[w] == Dv + 1: sigma[w] += sigmav
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t v = order[i];
    const double sv = sigma[v];
    const std::uint32_t next = level[v] + 1;
    for (std::uint64_t e = offsets[v], end = offsets[v + 1]; e < end; ++e) {
      const std::uint32_t w = targets[e];
      std::uint32_t lw = level[w];
      if (lw == UNREACHED) {
        order.push_back(w);
        level[w] = next;
        lw = next;
      }
      // Adding 0.0 off the shortest paths keeps the count's bits (counts are
      // never -0.0) and spares an unpredictable branch.
      sigma[w] = sigma[w] + keep_or_zero(sv, lw == next);
    }
  }
}

namespace {

// The weighted pass over one heap type; EDGES: also record pred_edges.
template <bool EDGES, class Heap>
void dijkstra_pass(BcState& st, Heap& heap, const graph::Csr& csr, std::span<const double> weights,
                   std::uint32_t source) {
  for (const std::uint32_t v : st.touched) {
    st.finalized[v] = 0;
    st.seen[v] = 0;
    st.sigma[v] = 0.0;
    st.preds[v].clear();
    if constexpr (EDGES) st.pred_edges[v].clear();
  }
  st.touched.clear();
  st.order.clear();
  heap.clear();

  double* sigma = st.sigma.data();
  double* tentative = st.tentative.data();
  std::uint8_t* finalized = st.finalized.data();
  std::uint8_t* seen = st.seen.data();
  sigma[source] = 1.0;
  tentative[source] = 0.0;
  seen[source] = 1;
  st.touched.push_back(source);
  std::uint64_t c = 0;
  heap.push(traversal::HeapKey{0.0, 0}, source);

  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  traversal::HeapKey top;
  std::uint32_t v;
  // _single_source_dijkstra_path_basic's rule, not the engine's: an equal
  // distance adds a predecessor (also to a settled node), and no
  // contradiction is checked.
  // while Q: (dist, _, pred, v) = heappop(Q); if v in D: continue
  //   sigma[v] += sigma[pred]; S.append(v); D[v] = dist
  //   for w, edgedata in G[v].items(): vw_dist = dist + weight(v, w, edgedata)
  //     if w not in D and (w not in seen or vw_dist < seen[w]):
  //         seen[w] = vw_dist; push((vw_dist, next(c), v, w)); sigma[w] = 0; P[w] = [v]
  //     elif vw_dist == seen[w]: sigma[w] += sigma[v]; P[w].append(v)
  while (!heap.empty()) {
    heap.pop(top, v);
    if (finalized[v]) continue;
    // The source is its own pred (no predecessor when it is settled first),
    // which doubles its count.
    const std::uint32_t pred = st.preds[v].empty() ? v : st.preds[v][0];
    sigma[v] = sigma[pred] + sigma[v];
    st.order.push_back(v);
    finalized[v] = 1;
    const double d = top.dist;
    for (std::uint64_t e = offsets[v], end = offsets[v + 1]; e < end; ++e) {
      const std::uint32_t w = targets[e];
      const double vw = weights[e] + d;
      if (!finalized[w] && (!seen[w] || tentative[w] > vw)) {
        if (!seen[w]) {
          seen[w] = 1;
          st.touched.push_back(w);
        }
        tentative[w] = vw;
        heap.push(traversal::HeapKey{vw, ++c}, w);
        sigma[w] = 0.0;
        st.preds[w].clear();
        st.preds[w].push_back(v);
        if constexpr (EDGES) {
          st.pred_edges[w].clear();
          st.pred_edges[w].push_back(e);
        }
      } else if (seen[w] && vw == tentative[w]) {
        // Also for a settled w (zero-weight edges between equal distances).
        sigma[w] = sigma[v] + sigma[w];
        st.preds[w].push_back(v);
        if constexpr (EDGES) st.pred_edges[w].push_back(e);
      }
    }
  }
}

template <bool EDGES>
void dijkstra_dispatch(BcState& st, const graph::Csr& csr, std::span<const double> weights, std::uint32_t source) {
  // A pass pushes at most once per slot, plus the source.
  traversal::with_push_counter(csr.num_slots(), [&]<class Count>(Count) {
    dijkstra_pass<EDGES>(st, st.heaps.heap<Count>(), csr, weights, source);
  });
}

}  // namespace

void BcState::dijkstra(const graph::Csr& csr, std::span<const double> weights, std::uint32_t source) {
  if (mode == BcMode::WeightedEdges) {
    dijkstra_dispatch<true>(*this, csr, weights, source);
  } else {
    dijkstra_dispatch<false>(*this, csr, weights, source);
  }
}

}  // namespace tamsel::algorithms::centrality
