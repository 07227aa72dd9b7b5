// paths::bidirectional_bfs and paths::bidirectional_dijkstra: NetworkX's
// bidirectional_shortest_path (_bidirectional_pred_succ) and
// bidirectional_dijkstra, node for node and tie for tie. Each direction
// keeps its state in one of the two Dijkstra states of the thread's search
// scratch, so a search costs what it reaches. Pure C++, no Python here; runs
// without the interpreter lock.
#include <algorithm>
#include <limits>

#include "algorithms/traversal/heap.h"
#include "algorithms/paths/paths.h"
#include "algorithms/traversal/search_scratch.h"
#include "support/check.h"

namespace tamsel::algorithms::paths {

namespace {

using traversal::DijkstraState;

// Marks v as met by one side's search from `parent` (NO_PARENT: its start).
inline void meet_node(DijkstraState& side, std::uint32_t v, std::uint8_t mark, std::uint32_t parent) {
  side.mark[v] = mark;
  side.parent[v] = parent;
  side.touched.push_back(v);
}

}  // namespace

std::optional<Vec<std::uint32_t>> bidirectional_bfs(const graph::Csr& out, const graph::Csr& back, std::uint64_t n,
                                                    std::uint32_t source, std::uint32_t target) {
  TAMSEL_CHECK(source < n && target < n, "bidirectional BFS: node out of range");
  TAMSEL_CHECK(out.num_rows() == n && back.num_rows() == n, "bidirectional BFS: row count differs");
  if (source == target) return Vec<std::uint32_t>{source};

  // Side 0 is the forward search (pred), side 1 the backward one (succ): a
  // node is met when marked, and its parent is the node it was met from
  // (NO_PARENT for the side's own start).
  traversal::ScratchLease scratch;
  DijkstraState& fwd = scratch->dijkstra[0];
  DijkstraState& bwd = scratch->dijkstra[1];
  fwd.reset(n, true);
  bwd.reset(n, true);
  meet_node(fwd, source, 1, graph::NO_PARENT);
  meet_node(bwd, target, 1, graph::NO_PARENT);
  Vec<std::uint32_t> forward{source}, backward{target}, level;
  std::int64_t meet = -1;

  // while forward_fringe and reverse_fringe:
  //     if len(forward_fringe) <= len(reverse_fringe): expand forward (pred), stop at w in succ
  //     else: expand backward (succ), stop at w in pred
  const auto expand = [&](Vec<std::uint32_t>& fringe, const graph::Csr& rows, DijkstraState& mine,
                          const DijkstraState& other) {
    level.swap(fringe);
    fringe.clear();
    const std::uint64_t* offsets = rows.offsets.data();
    const std::uint32_t* targets = rows.targets.data();
    for (const std::uint32_t v : level) {
      for (std::uint64_t slot = offsets[v], end = offsets[v + 1]; slot < end; ++slot) {
        const std::uint32_t w = targets[slot];
        TAMSEL_CHECK(w < n, "bidirectional BFS: slot target out of range");
        if (mine.mark[w] == 0) {
          meet_node(mine, w, 1, v);
          fringe.push_back(w);
        }
        if (other.mark[w] != 0) return static_cast<std::int64_t>(w);
      }
    }
    return std::int64_t{-1};
  };
  while (!forward.empty() && !backward.empty()) {
    meet = forward.size() <= backward.size() ? expand(forward, out, fwd, bwd) : expand(backward, back, bwd, fwd);
    if (meet >= 0) break;
  }
  if (meet < 0) return std::nullopt;

  // path = meet and its forward chain, reversed, then the backward chain.
  const auto m = static_cast<std::uint32_t>(meet);
  Vec<std::uint32_t> path;
  for (std::uint32_t v = m; v != graph::NO_PARENT; v = fwd.parent[v]) {
    TAMSEL_CHECK(fwd.mark[v] != 0 && path.size() < n, "bidirectional BFS: broken forward chain");
    path.push_back(v);
  }
  std::reverse(path.begin(), path.end());
  for (std::uint32_t v = bwd.parent[m]; v != graph::NO_PARENT; v = bwd.parent[v]) {
    TAMSEL_CHECK(bwd.mark[v] != 0 && path.size() < n, "bidirectional BFS: broken backward chain");
    path.push_back(v);
  }
  return path;
}

namespace {

constexpr std::uint8_t SEEN = traversal::DijkstraState::SEEN;  // has a tentative distance in this direction
constexpr std::uint8_t FINALIZED = traversal::DijkstraState::SETTLED;  // popped in this direction

// The state of one direction, over the arrays of one Dijkstra state: mark
// (SEEN or FINALIZED), dist and parent of the nodes in `touched`. A node's
// first pop carries its latest tentative distance, so one array holds the
// tentative and then the final distance.
struct Side {
  std::uint8_t* mark = nullptr;
  double* dist = nullptr;
  std::uint32_t* parent = nullptr;
  Vec<std::uint32_t>* touched = nullptr;
  const std::uint64_t* offsets = nullptr;
  const std::uint32_t* targets = nullptr;
  const double* weights = nullptr;  // null: every slot costs 1.0

  void start(std::uint32_t v) {
    mark[v] = SEEN;
    dist[v] = 0.0;
    parent[v] = graph::NO_PARENT;
    touched->push_back(v);
  }
};

template <class Heap>
Result<std::optional<WeightedPath>> search(Side (&side)[2], Heap& forward_heap, Heap& backward_heap,
                                           std::uint64_t n, std::uint32_t source, std::uint32_t target) {
  Heap* heap[2] = {&forward_heap, &backward_heap};
  side[0].start(source);
  side[1].start(target);
  heap[0]->push(traversal::HeapKey{0.0, 0}, source);
  heap[1]->push(traversal::HeapKey{0.0, 1}, target);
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
  while (!heap[0]->empty() && !heap[1]->empty()) {
    dir = 1 - dir;
    Side& s = side[dir];
    const Side& other = side[1 - dir];
    heap[dir]->pop(key, v);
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
      // The engine's rule (the first offer of an equal distance stands).
      const traversal::Offer o = traversal::offer(s.mark, s.dist, *s.touched, w, vw);
      if (o == traversal::Offer::Kept) continue;
      if (o == traversal::Offer::Contradiction) return value_error("Contradictory paths found: negative weights?");
      heap[dir]->push(traversal::HeapKey{vw, counter++}, w);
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

  traversal::ScratchLease scratch;
  DijkstraState* states[2] = {&scratch->dijkstra[0], &scratch->dijkstra[1]};
  const graph::Csr* rows[2] = {&out, &back};
  const std::optional<std::span<const double>>* columns[2] = {&out_weights, &back_weights};
  Side side[2];
  for (int dir = 0; dir < 2; ++dir) {
    DijkstraState& st = *states[dir];
    st.reset(n, true);
    side[dir].mark = st.mark.data();
    side[dir].dist = st.dist.data();
    side[dir].parent = st.parent.data();
    side[dir].touched = &st.touched;
    side[dir].offsets = rows[dir]->offsets.data();
    side[dir].targets = rows[dir]->targets.data();
    side[dir].weights = *columns[dir] ? (*columns[dir])->data() : nullptr;
  }
  // Every push takes the next counter value: at most one per slot of either
  // rows plus the two starts.
  return traversal::with_push_counter(out.num_slots() + back.num_slots() + 2, [&]<class Count>(Count) {
    return search(side, states[0]->heaps.heap<Count>(), states[1]->heaps.heap<Count>(), n, source, target);
  });
}

}  // namespace tamsel::algorithms::paths
