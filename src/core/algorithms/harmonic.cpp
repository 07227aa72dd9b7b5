// Harmonic centrality sums: per source a forward search (BFS levels, or a
// Dijkstra run), the searches of a batch on the pool, their terms folded on
// the calling thread in source order so that every sum is NetworkX's
// left-to-right sum over the sources. Pure C++: no Python here.
#include <algorithm>
#include <limits>

#include "algorithms/centrality.h"
#include "algorithms/dijkstra.h"
#include "algorithms/traversal.h"
#include "parallel/pool.h"

namespace tamsel::algorithms::centrality {
namespace {

// One source's reached nodes with their distances, in search order; empty
// with `negative_cycle` set when the search met a contradiction.
struct Reached {
  Vec<std::uint32_t> nodes;
  Vec<double> dist;
  bool negative_cycle = false;
};

}  // namespace

Result<HarmonicSums> harmonic(const graph::Csr& out, std::uint64_t n, std::optional<std::span<const double>> column,
                              std::span<const std::uint32_t> sources, std::span<const std::uint8_t> in_nbunch) {
  HarmonicSums r{Vec<double>(n, 0.0), Vec<std::uint8_t>(n, 0)};
  // At most `batch` per-source lists exist at once.
  const std::size_t batch = std::max<std::size_t>(4 * parallel::num_threads(), 1);
  for (std::size_t start = 0; start < sources.size(); start += batch) {
    const auto part = sources.subspan(start, std::min(batch, sources.size() - start));
    auto found = parallel::map<Reached>(
        part.size(), [&] { return traversal::DijkstraState(column ? n : 0); },
        [&](traversal::DijkstraState& state, std::size_t i) {
          Reached one;
          if (column) {
            if (state.run(out, column, part[i], std::nullopt)) {
              one.negative_cycle = true;
              return one;
            }
            one.nodes.assign(state.order.begin(), state.order.end());
            one.dist.resize(state.order.size());
            for (std::size_t j = 0; j < state.order.size(); ++j) one.dist[j] = state.dist[state.order[j]];
          } else {
            traversal::BfsLengths levels =
                traversal::bfs_lengths(out, n, part[i], std::numeric_limits<double>::infinity());
            one.nodes = std::move(levels.order);
            one.dist.resize(one.nodes.size());
            for (std::size_t j = 0; j < one.nodes.size(); ++j) one.dist[j] = static_cast<double>(levels.levels[j]);
          }
          return one;
        });
    // for v, d in spl.items(): if d != 0 and v in nbunch: centrality[v] += 1 / d
    for (const Reached& one : found) {
      if (one.negative_cycle) return traversal::negative_cycle_error();
      for (std::size_t j = 0; j < one.nodes.size(); ++j) {
        const std::uint32_t u = one.nodes[j];
        const double d = one.dist[j];
        if (d == 0.0 || !in_nbunch[u]) continue;
        r.sums[u] = 1.0 / d + r.sums[u];
        r.mask[u] = 1;
      }
    }
  }
  return r;
}

}  // namespace tamsel::algorithms::centrality
