// paths::bidirectional_bfs and paths::bidirectional_dijkstra: NetworkX's
// bidirectional_shortest_path (_bidirectional_pred_succ) and
// bidirectional_dijkstra, node for node and tie for tie. Scratch arrays are
// sized n and made once per call. Pure C++, no Python here; runs without the
// interpreter lock.
#include <algorithm>
#include <limits>

#include "algorithms/heap.h"
#include "algorithms/paths.h"
#include "support/check.h"

namespace tamsel::algorithms::paths {

namespace {

constexpr std::int64_t UNMET = -2;  // the search has not met the node
constexpr std::int64_t START = -1;  // the search's own start

}  // namespace

std::optional<Vec<std::uint32_t>> bidirectional_bfs(const graph::Csr& out, const graph::Csr& back,
                                                    std::uint64_t n, std::uint32_t source, std::uint32_t target) {
  TAMSEL_CHECK(source < n && target < n, "bidirectional BFS: node out of range");
  TAMSEL_CHECK(out.num_rows() == n && back.num_rows() == n, "bidirectional BFS: row count differs");
  if (source == target) return Vec<std::uint32_t>{source};

  // pred_map[v]: the node the forward search met v from; succ_map[v]: the
  // same for the backward search.
  Vec<std::int64_t> pred_map(n, UNMET), succ_map(n, UNMET);
  pred_map[source] = START;
  succ_map[target] = START;
  Vec<std::uint32_t> forward{source}, backward{target}, level;
  std::int64_t meet = -1;

  // while forward_fringe and reverse_fringe:
  //     if len(forward_fringe) <= len(reverse_fringe): expand forward (pred), stop at w in succ
  //     else: expand backward (succ), stop at w in pred
  const auto expand = [&](Vec<std::uint32_t>& fringe, const graph::Csr& rows, Vec<std::int64_t>& mine,
                          const Vec<std::int64_t>& other) {
    level.swap(fringe);
    fringe.clear();
    const std::uint64_t* offsets = rows.offsets.data();
    const std::uint32_t* targets = rows.targets.data();
    for (const std::uint32_t v : level) {
      for (std::uint64_t slot = offsets[v], end = offsets[v + 1]; slot < end; ++slot) {
        const std::uint32_t w = targets[slot];
        TAMSEL_CHECK(w < n, "bidirectional BFS: slot target out of range");
        if (mine[w] == UNMET) {
          mine[w] = v;
          fringe.push_back(w);
        }
        if (other[w] != UNMET) return static_cast<std::int64_t>(w);
      }
    }
    return std::int64_t{-1};
  };
  while (!forward.empty() && !backward.empty()) {
    meet = forward.size() <= backward.size() ? expand(forward, out, pred_map, succ_map)
                                             : expand(backward, back, succ_map, pred_map);
    if (meet >= 0) break;
  }
  if (meet < 0) return std::nullopt;

  // path = meet and its forward chain, reversed, then the backward chain.
  Vec<std::uint32_t> path;
  for (std::int64_t v = meet; v != START; v = pred_map[static_cast<std::size_t>(v)]) {
    TAMSEL_CHECK(v >= 0, "bidirectional BFS: broken forward chain");
    path.push_back(static_cast<std::uint32_t>(v));
  }
  std::reverse(path.begin(), path.end());
  for (std::int64_t v = succ_map[static_cast<std::size_t>(meet)]; v != START;
       v = succ_map[static_cast<std::size_t>(v)]) {
    TAMSEL_CHECK(v >= 0, "bidirectional BFS: broken backward chain");
    path.push_back(static_cast<std::uint32_t>(v));
  }
  return path;
}

namespace {

constexpr std::uint8_t SEEN = 1;       // has a tentative distance in this direction
constexpr std::uint8_t FINALIZED = 2;  // popped in this direction

// The state of one direction. A node's first pop carries its latest
// tentative distance, so one array holds the tentative and then the final
// distance.
struct Side {
  explicit Side(std::uint64_t n) : mark(n, 0), dist(n, 0.0), parent(n, graph::NO_PARENT) {}
  Vec<std::uint8_t> mark;
  Vec<double> dist;
  Vec<std::uint32_t> parent;
  const std::uint64_t* offsets = nullptr;
  const std::uint32_t* targets = nullptr;
  const double* weights = nullptr;  // null: every slot costs 1.0
};

template <class Heap>
Result<std::optional<WeightedPath>> search(Side (&side)[2], Heap (&heap)[2], std::uint64_t n, std::uint32_t source,
                                           std::uint32_t target) {
  side[0].mark[source] = SEEN;
  side[1].mark[target] = SEEN;
  heap[0].push(traversal::HeapKey{0.0, 0}, source);
  heap[1].push(traversal::HeapKey{0.0, 1}, target);
  std::uint64_t counter = 2;  // shared by both heaps
  bool found = false;
  double best = 0.0;
  std::uint32_t meet = graph::NO_PARENT;
  int dir = 1;

  // while fringe[0] and fringe[1]: dir = 1 - dir; (dist, _, v) = pop(fringe[dir])
  //     if v in dists[dir]: continue
  //     dists[dir][v] = dist; if v in dists[1 - dir]: return (finaldist, path)
  //     for w, cost in nbrs[dir][v]: (None: skip) vw = dist + cost
  //         if w in dists[dir]: if vw < dists[dir][w]: raise ValueError
  //         elif w not in seen[dir] or vw < seen[dir][w]:
  //             seen[dir][w] = vw; push((vw, next(c), w)); preds[dir][w] = v
  //             if w in seen[1 - dir]: total = vw + seen[1 - dir][w]; keep the smallest (first of equal)
  traversal::HeapKey key;
  std::uint32_t v;
  while (!heap[0].empty() && !heap[1].empty()) {
    dir = 1 - dir;
    Side& s = side[dir];
    const Side& other = side[1 - dir];
    heap[dir].pop(key, v);
    if (s.mark[v] == FINALIZED) continue;
    const double d = key.dist;
    s.mark[v] = FINALIZED;
    s.dist[v] = d;
    if (other.mark[v] == FINALIZED) {
      TAMSEL_CHECK(found, "set when both searches met");
      Vec<std::uint32_t> path;
      for (std::uint32_t u = meet; u != graph::NO_PARENT; u = side[0].parent[u]) path.push_back(u);
      std::reverse(path.begin(), path.end());
      for (std::uint32_t u = side[1].parent[meet]; u != graph::NO_PARENT; u = side[1].parent[u]) path.push_back(u);
      TAMSEL_CHECK(!path.empty(), "non-empty");
      return std::optional<WeightedPath>(WeightedPath{best, std::move(path)});
    }
    for (std::uint64_t slot = s.offsets[v], end = s.offsets[v + 1]; slot < end; ++slot) {
      const std::uint32_t w = s.targets[slot];
      TAMSEL_CHECK(w < n, "bidirectional Dijkstra: slot target out of range");
      double cost = 1.0;
      if (s.weights) {
        cost = s.weights[slot];
        if (cost != cost) continue;  // hidden edge (weight None)
      }
      const double vw = cost + d;
      const std::uint8_t m = s.mark[w];
      if (m == FINALIZED) {
        if (s.dist[w] > vw) return value_error("Contradictory paths found: negative weights?");
        continue;
      }
      if (m == SEEN && !(s.dist[w] > vw)) continue;  // the first offer of an equal distance stands
      s.mark[w] = SEEN;
      s.dist[w] = vw;
      heap[dir].push(traversal::HeapKey{vw, counter++}, w);
      s.parent[w] = v;
      if (other.mark[w] != 0) {
        const double total = vw + other.dist[w];
        if (!(found && best <= total)) {
          best = total;
          meet = w;
        }
        found = true;
      }
    }
  }
  return std::optional<WeightedPath>();
}

}  // namespace

Result<std::optional<WeightedPath>> bidirectional_dijkstra(const graph::Csr& out,
                                                           std::optional<std::span<const double>> out_weights,
                                                           const graph::Csr& back,
                                                           std::optional<std::span<const double>> back_weights,
                                                           std::uint64_t n, std::uint32_t source,
                                                           std::uint32_t target) {
  TAMSEL_CHECK(source < n && target < n, "bidirectional Dijkstra: node out of range");
  TAMSEL_CHECK(out.num_rows() == n && back.num_rows() == n, "bidirectional Dijkstra: row count differs");
  TAMSEL_CHECK(!out_weights || out_weights->size() >= out.num_slots(), "weight column shorter than the rows");
  TAMSEL_CHECK(!back_weights || back_weights->size() >= back.num_slots(), "weight column shorter than the rows");
  if (source == target) return std::optional<WeightedPath>(WeightedPath{0.0, Vec<std::uint32_t>{source}});

  Side side[2] = {Side(n), Side(n)};
  side[0].offsets = out.offsets.data();
  side[0].targets = out.targets.data();
  side[0].weights = out_weights ? out_weights->data() : nullptr;
  side[1].offsets = back.offsets.data();
  side[1].targets = back.targets.data();
  side[1].weights = back_weights ? back_weights->data() : nullptr;
  // Every push takes the next counter value: at most one per slot of either
  // rows plus the two starts.
  if (out.num_slots() + back.num_slots() + 2 < std::numeric_limits<std::uint32_t>::max()) {
    traversal::BasicDijkstraHeap<std::uint32_t> heap[2];
    return search(side, heap, n, source, target);
  }
  traversal::BasicDijkstraHeap<std::uint64_t> heap[2];
  return search(side, heap, n, source, target);
}

}  // namespace tamsel::algorithms::paths
