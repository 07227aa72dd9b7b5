// Brandes single-source passes: breadth-first and Dijkstra shortest-path
// counting with sparse resets. The weighted pass reproduces NetworkX's
// _single_source_dijkstra_path_basic step by step: its heap of
// (dist, counter, pred, node) tuples, the count added when a node is
// settled, equal-distance predecessors in the order found.
//
// NetworkX pushes a node again whenever its distance improves and drops the
// stale tuples when they surface. Here each pending node has one entry whose
// key is lowered in place instead: the stale tuples are exactly the ones
// NetworkX drops (an improvement is strictly smaller, so a stale tuple leaves
// after the node is settled), so nodes are settled in the same sequence. The
// tuple's pred is the predecessor that set the node's distance, which is the
// first entry of its predecessor list.
#include "algorithms/brandes.h"

namespace tamsel::algorithms::centrality {
namespace {

// The heap order of HeapKey: dist by the IEEE 754 total order, then count.
// Counts are unique within a pass, so this orders all entries. (dist, count)
// is read as one unsigned 128-bit number, which compares without branches.
inline unsigned __int128 heap_key(const BcHeapEntry& e) {
  const auto dist = static_cast<std::uint64_t>(e.dist_key) ^ (std::uint64_t{1} << 63);
  return (static_cast<unsigned __int128>(dist) << 64) | e.count;
}

// Moves `e` up from the hole at `i`, keeping heap_pos in step.
void sift_up(BcHeapEntry* h, std::uint32_t* pos, std::size_t i, const BcHeapEntry& e) {
  const unsigned __int128 k = heap_key(e);
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!(k < heap_key(h[parent]))) break;
    h[i] = h[parent];
    pos[h[i].node] = static_cast<std::uint32_t>(i);
    i = parent;
  }
  h[i] = e;
  pos[e.node] = static_cast<std::uint32_t>(i);
}

// Adds the entry of a node without one, or lowers the key of its entry.
void heap_push_or_decrease(Vec<BcHeapEntry>& heap, std::uint32_t* pos, const BcHeapEntry& e) {
  std::size_t i = pos[e.node];
  if (i == NOT_IN_HEAP) {
    i = heap.size();
    heap.push_back(e);
  }
  sift_up(heap.data(), pos, i, e);
}

// Removes and returns the smallest entry of a non-empty heap: the hole at
// the root moves down along the smaller children to a leaf, and the last
// entry then moves up from there (it rarely climbs far).
BcHeapEntry heap_pop(Vec<BcHeapEntry>& heap, std::uint32_t* pos) {
  const BcHeapEntry top = heap.front();
  pos[top.node] = NOT_IN_HEAP;
  const BcHeapEntry last = heap.back();
  heap.pop_back();
  const std::size_t n = heap.size();
  if (n == 0) return top;
  BcHeapEntry* h = heap.data();
  std::size_t i = 0;
  for (std::size_t child = 1; child < n; child = 2 * i + 1) {
    if (child + 1 < n) child += heap_key(h[child + 1]) < heap_key(h[child]);
    h[i] = h[child];
    pos[h[i].node] = static_cast<std::uint32_t>(i);
    i = child;
  }
  sift_up(h, pos, i, last);
  return top;
}

}  // namespace

BcState BcState::make(std::uint64_t n, bool weighted) {
  BcState s;
  s.sigma.assign(n, 0.0);
  s.delta.assign(n, 0.0);
  s.order.reserve(n);
  if (weighted) {
    s.finalized.assign(n, 0);
    s.seen.assign(n, 0);
    s.tentative.assign(n, 0.0);
    s.preds.resize(n);
    s.pred_edges.resize(n);
    s.heap_pos.assign(n, NOT_IN_HEAP);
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

void BcState::dijkstra(const graph::Csr& csr, std::span<const double> weights, std::uint32_t source) {
  for (const std::uint32_t v : touched) {
    finalized[v] = 0;
    seen[v] = 0;
    sigma[v] = 0.0;
    preds[v].clear();
    pred_edges[v].clear();
  }
  touched.clear();
  order.clear();
  heap.clear();

  sigma[source] = 1.0;
  tentative[source] = 0.0;
  seen[source] = 1;
  touched.push_back(source);
  std::uint64_t c = 0;
  std::uint32_t* pos = heap_pos.data();
  heap_push_or_decrease(heap, pos, {traversal::total_order_bits(0.0), 0, source});

  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  while (!heap.empty()) {
    const BcHeapEntry top = heap_pop(heap, pos);
    const std::uint32_t v = top.node;
    // sigma[v] += sigma[pred]; the source is its own pred (no predecessor
    // yet when it is settled first), which doubles its count.
    const std::uint32_t pred = preds[v].empty() ? v : preds[v][0];
    sigma[v] = sigma[pred] + sigma[v];
    order.push_back(v);
    finalized[v] = 1;
    const double d = traversal::from_total_order_bits(top.dist_key);
    for (std::uint64_t e = offsets[v], end = offsets[v + 1]; e < end; ++e) {
      const std::uint32_t w = targets[e];
      const double vw = weights[e] + d;
      if (!finalized[w] && (!seen[w] || tentative[w] > vw)) {
        if (!seen[w]) {
          seen[w] = 1;
          touched.push_back(w);
        }
        tentative[w] = vw;
        ++c;
        heap_push_or_decrease(heap, pos, {traversal::total_order_bits(vw), c, w});
        sigma[w] = 0.0;
        preds[w].clear();
        preds[w].push_back(v);
        pred_edges[w].clear();
        pred_edges[w].push_back(e);
      } else if (seen[w] && vw == tentative[w]) {
        // elif vw_dist == seen[w]: also for a settled w (zero-weight edges)
        sigma[w] = sigma[v] + sigma[w];
        preds[w].push_back(v);
        pred_edges[w].push_back(e);
      }
    }
  }
}

}  // namespace tamsel::algorithms::centrality
