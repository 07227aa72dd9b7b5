// Harmonic centrality sums: per source a forward search (BFS levels, or a
// Dijkstra run), the searches of a batch on the pool, their terms folded on
// the calling thread in source order so that every sum is NetworkX's
// left-to-right sum over the sources. Pure C++: no Python here.
#include <algorithm>
#include <limits>
#include <optional>

#include "algorithms/centrality/centrality.h"
#include "algorithms/traversal/dijkstra.h"
#include "algorithms/traversal/traversal.h"
#include "parallel/pool.h"

namespace tamsel::algorithms::centrality {
namespace {

// One source's reached nodes in search order with their hop levels (BFS) or
// distances (Dijkstra); `negative_cycle` when the search met a contradiction.
// A batch's results live across batches, so their lists keep their capacity.
struct Reached {
  traversal::BfsLengths levels;
  Vec<double> dist;  // Dijkstra: dist[j] is the distance of levels.order[j]
  bool negative_cycle = false;
};

// Per piece: the Dijkstra state (weighted) or the BFS flags (unweighted).
struct Scratch {
  std::optional<traversal::DijkstraState> dijkstra;
  std::optional<traversal::BfsScratch> bfs;
};

}  // namespace

Result<HarmonicSums> harmonic(const graph::Csr& out, std::uint64_t n,
                              std::optional<std::span<const double>> column,
                              std::span<const std::uint32_t> sources, std::span<const std::uint8_t> in_nbunch) {
  HarmonicSums r{Vec<double>(n, 0.0), Vec<std::uint8_t>(n, 0)};
  // At most `batch` per-source lists exist at once.
  const std::size_t batch = std::max<std::size_t>(4 * parallel::num_threads(), 1);
  Vec<Reached> found(std::min(batch, sources.size()));
  // 1 / d for hop level d, made as levels appear: the same double as
  // dividing by the level each time.
  Vec<double> inverse{0.0};
  for (std::size_t start = 0; start < sources.size(); start += batch) {
    const auto part = sources.subspan(start, std::min(batch, sources.size() - start));
    parallel::for_each(
        part.size(),
        [&] {
          Scratch s;
          if (column) {
            s.dijkstra.emplace(n);
          } else {
            s.bfs.emplace(n);
          }
          return s;
        },
        [&](Scratch& s, std::size_t i) {
          Reached& one = found[i];
          if (!column) {
            traversal::bfs_lengths_into(out, n, part[i], std::numeric_limits<double>::infinity(), *s.bfs,
                                        one.levels);
            return;
          }
          traversal::DijkstraState& state = *s.dijkstra;
          one.negative_cycle = state.run(out, column, part[i], std::nullopt).has_value();
          if (one.negative_cycle) return;
          one.levels.order.assign(state.order.begin(), state.order.end());
          one.dist.resize(state.order.size());
          for (std::size_t j = 0; j < state.order.size(); ++j) one.dist[j] = state.dist[state.order[j]];
        });
    // for u, d in spl.items(): if d != 0 and u in nbunch: centrality[u] += 1 / d
    for (std::size_t i = 0; i < part.size(); ++i) {
      const Reached& one = found[i];
      const Vec<std::uint32_t>& nodes = one.levels.order;
      if (column) {
        if (one.negative_cycle) return traversal::negative_cycle_error();
        for (std::size_t j = 0; j < nodes.size(); ++j) {
          const std::uint32_t u = nodes[j];
          const double d = one.dist[j];
          if (d == 0.0 || !in_nbunch[u]) continue;  // a NaN distance is kept
          r.sums[u] = 1.0 / d + r.sums[u];
          r.mask[u] = 1;
        }
        continue;
      }
      const Vec<std::uint32_t>& levels = one.levels.levels;
      if (!levels.empty() && levels.back() >= inverse.size()) {
        for (std::size_t d = inverse.size(); d <= levels.back(); ++d)
          inverse.push_back(1.0 / static_cast<double>(d));
      }
      // Level 0 (the source) adds nothing. A node outside in_nbunch adds
      // +0.0, which leaves its sum's bits as they are (every sum starts at
      // +0.0 and only grows), so the loop needs no branch on the flag.
      double* sums = r.sums.data();
      const std::uint32_t* order = nodes.data();
      const std::uint32_t* level = levels.data();
      for (std::size_t j = 1; j < nodes.size(); ++j) {
        const std::uint32_t u = order[j];
        sums[u] = (in_nbunch[u] ? inverse[level[j]] : 0.0) + sums[u];
      }
    }
  }
  // Hop levels are finite and at least 1, so every term is above 0.0: a sum
  // is above 0.0 exactly when a term was credited to its node.
  if (!column) {
    for (std::uint64_t u = 0; u < n; ++u) r.mask[u] = r.sums[u] > 0.0;
  }
  return r;
}

}  // namespace tamsel::algorithms::centrality
