// Closeness centrality: NetworkX's closeness_centrality per source, over the
// reverse rows. Unweighted values come from the bit-parallel BFS statistics
// (64 searches per scan of the rows); weighted values from one Dijkstra run
// per source on the pool. Pure C++: no Python here.
#include <atomic>

#include "algorithms/centrality/centrality.h"
#include "algorithms/traversal/dijkstra.h"
#include "algorithms/distance/distance.h"
#include "parallel/pool.h"

namespace tamsel::algorithms::centrality {
namespace {

// _closeness_centrality = (len(sp) - 1.0) / totsp
// if wf_improved: _closeness_centrality *= (len(sp) - 1.0) / (len_G - 1)
// (0.0 unless totsp > 0.0 and len_G > 1)
double closeness_value(double reached, double total, std::uint64_t n, bool wf_improved) {
  if (!(total > 0.0) || n < 2) return 0.0;
  double c = (reached - 1.0) / total;
  if (wf_improved) c = c * ((reached - 1.0) / (static_cast<double>(n) - 1.0));
  return c;
}

}  // namespace

Result<Vec<double>> closeness(const graph::Csr& rev, std::uint64_t n,
                              std::optional<std::span<const double>> column, bool wf_improved,
                              std::span<const std::uint32_t> sources) {
  Vec<double> values(sources.size(), 0.0);
  if (!column) {
    const Vec<distance::BfsStats> stats = distance::bfs_stats(rev, n, sources);
    for (std::size_t i = 0; i < stats.size(); ++i) {
      values[i] = closeness_value(static_cast<double>(stats[i].reached), static_cast<double>(stats[i].total), n,
                                  wf_improved);
    }
    return values;
  }
  // Set by the first source whose search meets a contradiction; later
  // sources are then skipped, since the call fails as a whole.
  std::atomic<bool> failed{false};
  parallel::for_each(
      sources.size(), [&] { return traversal::DijkstraState(n); },
      [&](traversal::DijkstraState& state, std::size_t i) {
        if (failed.load(std::memory_order_relaxed)) return;
        if (state.run(rev, column, sources[i], std::nullopt)) {
          failed.store(true, std::memory_order_relaxed);
          return;
        }
        // totsp = sum(sp.values()), in settling order
        double total = 0.0;
        for (const std::uint32_t u : state.order) total = total + state.dist[u];
        values[i] = closeness_value(static_cast<double>(state.order.size()), total, n, wf_improved);
      });
  if (failed.load()) return traversal::negative_cycle_error();
  return values;
}

}  // namespace tamsel::algorithms::centrality
