// DijkstraState: the search loop of NetworkX's _dijkstra_multisource for one
// source, with a sparse reset between runs. Pure C++, no Python here; runs
// without the interpreter lock.
#include "algorithms/traversal/dijkstra.h"

#include "algorithms/traversal/search_scratch.h"
#include "support/check.h"

namespace tamsel::algorithms::traversal {

DijkstraState::DijkstraState(std::uint64_t n) : n(n), dist(n, 0.0), mark(n, 0) {}

void DijkstraState::reset(std::uint64_t nodes, bool parents) {
  clear_marks(mark, touched);
  touched.clear();
  order.clear();
  heaps.clear();
  n = nodes;
  if (mark.size() < n) {
    mark.resize(static_cast<std::size_t>(n), 0);
    dist.resize(static_cast<std::size_t>(n), 0.0);
  }
  if (parents && parent.size() < n) parent.resize(static_cast<std::size_t>(n), graph::NO_PARENT);
}

namespace {

// The relaxation loop, specialised for unit costs (no weight column), for
// the presence of a cutoff and for the tree run (parents and target stop),
// so that the plain run pays nothing for the tree's bookkeeping.
template <bool WEIGHTED, bool CUTOFF, bool TREE, class Heap>
std::optional<NegativeCycle> search(DijkstraState& s, Heap& heap, const graph::Csr& csr, const double* w,
                                    std::uint32_t source, double cutoff, std::uint64_t target) {
  constexpr std::uint8_t SEEN = DijkstraState::SEEN, SETTLED = DijkstraState::SETTLED;
  double* dist = s.dist.data();
  std::uint8_t* mark = s.mark.data();
  std::uint32_t* parent = TREE ? s.parent.data() : nullptr;
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  const std::uint64_t n = s.n;

  mark[source] = SEEN;
  s.touched.push_back(source);
  dist[source] = 0.0;
  if constexpr (TREE) parent[source] = graph::NO_PARENT;
  std::uint64_t counter = 0;
  heap.push(HeapKey{0.0, 0}, source);

  // while fringe: (d, _, v) = pop(fringe); if v in dist: continue; dist[v] = d
  //   if v == target: break
  //   for u, e in G._adj[v]: cost = weight(v, u, e); if cost is None: continue
  //     vu = d + cost; if cutoff is not None and vu > cutoff: continue
  //     if u in dist: if vu < dist[u]: raise ValueError(...)
  //     elif u not in seen or vu < seen[u]: seen[u] = vu; push((vu, next(c), u)); paths[u] = paths[v] + [u]
  HeapKey key;
  std::uint32_t u;
  while (!heap.empty()) {
    heap.pop(key, u);
    if (mark[u] == SETTLED) continue;  // stale: u was settled from a later, smaller push
    const double d = key.dist;
    mark[u] = SETTLED;
    dist[u] = d;
    s.order.push_back(u);
    if (TREE && u == target) return std::nullopt;

    const std::uint64_t begin = offsets[u], end = offsets[u + 1];
    // Unit costs: one candidate for the whole row.
    const double unit_vu = d + 1.0;
    if (!WEIGHTED && CUTOFF && unit_vu > cutoff) continue;
    for (std::uint64_t slot = begin; slot < end; ++slot) {
      const std::uint32_t v = targets[slot];
      TAMSEL_CHECK(v < n, "Dijkstra: slot target out of range");
      double vu = unit_vu;
      if constexpr (WEIGHTED) {
        const double cost = w[slot];
        if (cost != cost) continue;  // hidden edge (weight None)
        vu = d + cost;
        if (CUTOFF && vu > cutoff) continue;
      }
      // The rule of `offer`, written out with a push in each branch: the
      // shared form measured about 10% slower in this loop.
      const std::uint8_t m = mark[v];
      if (m == SETTLED) {
        if (dist[v] > vu) return NegativeCycle{};  // an equal distance is fine
      } else if (m == SEEN) {
        if (dist[v] > vu) {
          dist[v] = vu;
          if constexpr (TREE) parent[v] = u;
          heap.push(HeapKey{vu, ++counter}, v);
        }
      } else {
        mark[v] = SEEN;
        s.touched.push_back(v);
        dist[v] = vu;
        if constexpr (TREE) parent[v] = u;
        heap.push(HeapKey{vu, ++counter}, v);
      }
    }
  }
  return std::nullopt;
}

template <bool TREE, class Heap>
std::optional<NegativeCycle> dispatch(DijkstraState& s, Heap& h, const graph::Csr& csr,
                                      std::optional<std::span<const double>> weights, std::uint32_t source,
                                      std::optional<double> cutoff, std::uint64_t target) {
  const double c = cutoff.value_or(0.0);
  if (weights) {
    const double* w = weights->data();
    return cutoff ? search<true, true, TREE>(s, h, csr, w, source, c, target)
                  : search<true, false, TREE>(s, h, csr, w, source, c, target);
  }
  return cutoff ? search<false, true, TREE>(s, h, csr, nullptr, source, c, target)
                : search<false, false, TREE>(s, h, csr, nullptr, source, c, target);
}

// Checks the preconditions, undoes the marks of the previous run only
// (whichever way it ended) and runs the search with the heap that fits the
// row size.
template <bool TREE>
std::optional<NegativeCycle> start(DijkstraState& s, const graph::Csr& csr,
                                   std::optional<std::span<const double>> weights, std::uint32_t source,
                                   std::optional<double> cutoff, std::uint64_t target) {
  TAMSEL_CHECK(source < csr.num_rows(), "Dijkstra: source out of range");
  TAMSEL_CHECK(!weights || weights->size() >= csr.num_slots(), "Dijkstra: weight column shorter than the rows");
  s.reset(csr.num_rows(), TREE);
  // At most one push per slot, plus the source.
  return with_push_counter(csr.num_slots(), [&]<class Count>(Count) {
    return dispatch<TREE>(s, s.heaps.heap<Count>(), csr, weights, source, cutoff, target);
  });
}

}  // namespace

std::optional<NegativeCycle> DijkstraState::run(const graph::Csr& csr,
                                                std::optional<std::span<const double>> weights,
                                                std::uint32_t source, std::optional<double> cutoff) {
  return start<false>(*this, csr, weights, source, cutoff, UINT64_MAX);
}

std::optional<NegativeCycle> DijkstraState::run_tree(const graph::Csr& csr,
                                                     std::optional<std::span<const double>> weights,
                                                     std::uint32_t source, std::optional<double> cutoff,
                                                     std::optional<std::uint64_t> target) {
  // No node is at UINT64_MAX, so that value never stops the search.
  return start<true>(*this, csr, weights, source, cutoff, target.value_or(UINT64_MAX));
}

DijkstraLengths DijkstraState::lengths() const {
  DijkstraLengths out;
  out.order.assign(order.begin(), order.end());
  out.dist.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) out.dist[i] = dist[order[i]];
  return out;
}

Result<DijkstraLengths> dijkstra_lengths(const graph::Csr& csr, std::uint64_t n,
                                         std::optional<std::span<const double>> weights, std::uint32_t source,
                                         std::optional<double> cutoff) {
  TAMSEL_CHECK(csr.num_rows() == n, "Dijkstra: row count differs from the node count");
  ScratchLease scratch;
  DijkstraState& state = scratch->dijkstra[0];
  if (state.run(csr, weights, source, cutoff)) return negative_cycle_error();
  return state.lengths();
}

}  // namespace tamsel::algorithms::traversal
