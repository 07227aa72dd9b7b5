// All shortest paths: the predecessor lists of NetworkX's
// all_shortest_paths (BFS levels without a weight, a Dijkstra search keeping
// every equal-distance predecessor with one) and the lazy depth-first walk
// of _build_paths_from_predecessors over them. Pure C++, no Python here; the
// builds run without the interpreter lock, the walk under whichever lock its
// caller holds.
#include <limits>
#include <utility>

#include "algorithms/traversal/heap.h"
#include "algorithms/paths/paths.h"
#include "algorithms/traversal/search_scratch.h"
#include "support/check.h"

namespace tamsel::algorithms::paths {

namespace {

using traversal::DijkstraState;
using traversal::HeapKey;

// One found predecessor: `pred` of node `node`, both as local ids, in the
// order found.
struct PredEntry {
  std::uint32_t node;
  std::uint32_t pred;
};

// Marks v reached in `s` and gives it the next local id (its index in
// s.touched), kept in s.parent[v].
inline std::uint32_t reach(DijkstraState& s, std::uint32_t v, std::uint8_t mark) {
  const auto id = static_cast<std::uint32_t>(s.touched.size());
  s.mark[v] = mark;
  s.parent[v] = id;
  s.touched.push_back(v);
  return id;
}

// The predecessor rows of the k reached nodes (by local id) from the log of
// found entries, keeping log order within a row; with `live_from`, entry i
// counts only from live_from[its node] on (a node's list that was replaced
// starts again there).
graph::Csr pred_rows(std::uint64_t k, const Vec<PredEntry>& log, const Vec<std::uint64_t>* live_from) {
  graph::Csr rows;
  rows.offsets.assign(k + 1, 0);
  auto live = [&](std::size_t i) { return !live_from || i >= (*live_from)[log[i].node]; };
  for (std::size_t i = 0; i < log.size(); ++i)
    if (live(i)) ++rows.offsets[log[i].node + 1];
  for (std::uint64_t v = 0; v < k; ++v) rows.offsets[v + 1] += rows.offsets[v];
  rows.targets.resize(rows.offsets[k]);
  Vec<std::uint64_t> fill(rows.offsets.begin(), rows.offsets.end() - 1);
  for (std::size_t i = 0; i < log.size(); ++i)
    if (live(i)) rows.targets[fill[log[i].node]++] = log[i].pred;
  return rows;
}

// nx.predecessor(G, source): level by level, every node one level closer
// with a slot to v is a predecessor of v, once per slot. The reached nodes
// are s.touched, level by level (the queue itself).
// Both this search and NetworkX's scan the whole reachable part.
void bfs_predecessors(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, DijkstraState& s,
                      Vec<PredEntry>& log) {
  Vec<std::uint32_t> level;  // per local id
  reach(s, source, 1);
  level.push_back(0);
  std::uint32_t depth = 0;
  // while nextlevel: level += 1; for v in thislevel: for w in G[v]:
  //   if w not in seen: pred[w] = [v]; seen[w] = level; nextlevel.append(w)
  //   elif seen[w] == level: pred[w].append(v)
  std::size_t begin = 0, end = 1;
  while (begin < end) {
    ++depth;
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint32_t u = s.touched[i];
      const auto uid = static_cast<std::uint32_t>(i);
      for (std::uint32_t v : csr.neighbors(u)) {
        TAMSEL_CHECK(v < n, "all shortest paths: slot target out of range");
        if (s.mark[v] == 0) {
          log.push_back({reach(s, v, 1), uid});
          level.push_back(depth);
        } else if (level[s.parent[v]] == depth) {
          log.push_back({s.parent[v], uid});
        }
      }
    }
    begin = end;
    end = s.touched.size();
  }
}

// dijkstra_predecessor_and_distance(G, source): Dijkstra in HeapKey order
// that appends every predecessor giving a node's current distance, settled
// or not, and restarts a node's list when its distance improves (unlike the
// engine's rule, which keeps one parent: the latest strictly smaller offer).
// live_from is per local id. NegativeCycle on a contradiction.
template <class Heap>
Result<bool> dijkstra_predecessors(const graph::Csr& csr, std::uint64_t n, std::span<const double> w,
                                   std::uint32_t source, DijkstraState& s, Heap& heap, Vec<PredEntry>& log,
                                   Vec<std::uint64_t>& live_from) {
  constexpr std::uint8_t SEEN = DijkstraState::SEEN, SETTLED = DijkstraState::SETTLED;
  std::uint8_t* mark = s.mark.data();
  double* dist = s.dist.data();  // tentative until settled, then final
  const std::uint32_t* id = s.parent.data();
  std::uint64_t counter = 0;
  reach(s, source, SEEN);
  dist[source] = 0.0;
  live_from.push_back(0);
  heap.push(HeapKey{0.0, 0}, source);
  HeapKey key;
  std::uint32_t u;
  // for u, e in G._adj[v]: vu = dist[v] + cost
  //   if u in dist: if vu < dist[u]: raise ...; elif vu == dist[u]: pred[u].append(v)
  //   elif u not in seen or vu < seen[u]: seen[u] = vu; push(...); pred[u] = [v]
  //   elif vu == seen[u]: pred[u].append(v)
  while (!heap.empty()) {
    heap.pop(key, u);
    if (mark[u] == SETTLED) continue;
    const double d = key.dist;
    mark[u] = SETTLED;
    dist[u] = d;
    const std::uint32_t uid = id[u];
    for (std::uint64_t slot = csr.offsets[u]; slot < csr.offsets[u + 1]; ++slot) {
      const double cost = w[slot];
      if (cost != cost) continue;  // hidden edge (weight None)
      const std::uint32_t v = csr.targets[slot];
      TAMSEL_CHECK(v < n, "all shortest paths: slot target out of range");
      const double vu = d + cost;
      if (mark[v] == SETTLED) {
        if (dist[v] > vu) return traversal::negative_cycle_error();
        if (dist[v] == vu) log.push_back({id[v], uid});
      } else if (mark[v] == 0 || dist[v] > vu) {
        if (mark[v] == 0) {
          reach(s, v, SEEN);
          live_from.push_back(0);
        }
        dist[v] = vu;
        heap.push(HeapKey{vu, ++counter}, v);
        live_from[id[v]] = log.size();
        log.push_back({id[v], uid});
      } else if (dist[v] == vu) {
        log.push_back({id[v], uid});
      }
    }
  }
  return true;
}

}  // namespace

Result<std::optional<AllPaths>> all_shortest_paths(const graph::Csr& csr, std::uint64_t n,
                                                   std::optional<std::span<const double>> weights,
                                                   std::uint32_t source, std::uint32_t target,
                                                   bool skip_ends_pass) {
  TAMSEL_CHECK(source < n && target < n && csr.num_rows() == n, "all shortest paths: position out of range");
  TAMSEL_CHECK(!weights || weights->size() >= csr.num_slots(), "all shortest paths: weight column too short");
  Vec<PredEntry> log;
  Vec<std::uint64_t> live_from;
  traversal::ScratchLease scratch;
  DijkstraState& s = scratch->dijkstra[0];
  s.reset(n, true);
  if (weights) {
    // At most one push per slot, plus the source.
    auto r = traversal::with_push_counter(csr.num_slots(), [&]<class Count>(Count) {
      return dijkstra_predecessors(csr, n, *weights, source, s, s.heaps.heap<Count>(), log, live_from);
    });
    if (!r.ok()) return std::move(r).error();
  } else {
    bfs_predecessors(csr, n, source, s, log);
  }
  if (s.mark[target] == 0) return std::optional<AllPaths>{};
  AllPaths walk;
  walk.pred = pred_rows(s.touched.size(), log, weights ? &live_from : nullptr);
  walk.nodes.assign(s.touched.begin(), s.touched.end());
  const std::uint32_t target_id = s.parent[target];
  walk.path.push_back(target);
  walk.path_ids.push_back(target_id);
  walk.next_index.push_back(0);
  walk.on_path.assign(walk.nodes.size(), 0);
  walk.on_path[target_id] = 1;
  walk.source = source;
  walk.skip_ends_pass = skip_ends_pass;
  return std::optional<AllPaths>{std::move(walk)};
}

bool next_path(AllPaths& walk) {
  // stack = [[target, 0]]
  // while stack:
  //   node, i = stack[-1]
  //   if node == source: yield [p for p, n in reversed(stack)]
  //   if len(pred[node]) > i:
  //     stack[-1][1] = i + 1; nxt = pred[node][i]
  //     if nxt in on_path: continue          # skip_ends_pass; else try the next one at once
  //     on_path.add(nxt); stack.append([nxt, 0])
  //   else: on_path.discard(node); stack.pop()
  while (!walk.path.empty()) {
    const std::uint32_t top = walk.path.back();
    if (!walk.yielded && top == walk.source) {
      walk.yielded = true;
      return true;
    }
    walk.yielded = false;
    const std::uint32_t top_id = walk.path_ids.back();
    const std::uint64_t begin = walk.pred.offsets[top_id], len = walk.pred.offsets[top_id + 1] - begin;
    std::uint64_t& i = walk.next_index.back();
    for (;;) {
      if (i >= len) {
        walk.on_path[top_id] = 0;
        walk.path.pop_back();
        walk.path_ids.pop_back();
        walk.next_index.pop_back();
        break;
      }
      const std::uint32_t w = walk.pred.targets[begin + i];
      ++i;
      if (!walk.on_path[w]) {
        walk.path.push_back(walk.nodes[w]);
        walk.path_ids.push_back(w);
        walk.next_index.push_back(0);
        walk.on_path[w] = 1;
        break;
      }
      if (walk.skip_ends_pass) break;
    }
  }
  return false;
}

}  // namespace tamsel::algorithms::paths
