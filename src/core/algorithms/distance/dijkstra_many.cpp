// dijkstra_many and dijkstra_stats: DijkstraState runs per source on the
// worker pool. Floating-point totals are formed only on the calling thread,
// after each loop, in source order. Pure C++, no Python here.
#include "algorithms/distance/distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "parallel/pool.h"

namespace tamsel::algorithms::distance {

using traversal::DijkstraLengths;
using traversal::DijkstraState;

Vec<std::optional<DijkstraLengths>> dijkstra_many(const graph::Csr& csr, std::uint64_t n,
                                                  std::span<const std::uint32_t> sources,
                                                  std::optional<std::span<const double>> weights,
                                                  std::optional<double> cutoff) {
  return parallel::map<std::optional<DijkstraLengths>>(
      sources.size(), [&] { return DijkstraState(n); },
      [&](DijkstraState& state, std::size_t i) -> std::optional<DijkstraLengths> {
        if (state.run(csr, weights, sources[i], cutoff)) return std::nullopt;
        return state.lengths();
      });
}

namespace {

struct SourceStats {
  bool negative_cycle = false;
  std::uint64_t reached = 0;
  double max = 0.0;
  Vec<double> dists;  // settling order; lives until its block is summed
};

}  // namespace

DijkstraStats dijkstra_stats(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                             std::optional<std::span<const double>> weights) {
  const std::size_t block = std::max<std::size_t>(1, parallel::num_threads()) * 64;
  DijkstraStats out;
  out.entries.reserve(sources.size());
  double total = 0.0;
  bool no_error = true;
  for (std::size_t start = 0; start < sources.size(); start += block) {
    const auto part = sources.subspan(start, std::min(block, sources.size() - start));
    auto results = parallel::map<SourceStats>(
        part.size(), [&] { return DijkstraState(n); },
        [&](DijkstraState& state, std::size_t i) {
          SourceStats r;
          if (state.run(csr, weights, part[i], std::nullopt)) {
            r.negative_cycle = true;
            return r;
          }
          r.reached = state.order.size();
          r.dists.resize(state.order.size());
          // max as a fold from -inf in which a NaN operand yields the other one
          double m = -std::numeric_limits<double>::infinity();
          for (std::size_t k = 0; k < state.order.size(); ++k) {
            const double d = state.dist[state.order[k]];
            r.dists[k] = d;
            m = std::fmax(m, d);
          }
          r.max = m;
          return r;
        });
    // total = sum of every distance, source by source, in settling order
    for (SourceStats& r : results) {
      if (r.negative_cycle) {
        out.entries.emplace_back(std::nullopt);
        no_error = false;
        continue;
      }
      if (no_error)
        for (double d : r.dists) total = total + d;
      out.entries.emplace_back(StatsEntry{r.reached, r.max});
      Vec<double>().swap(r.dists);
    }
  }
  if (no_error) out.total = total;
  return out;
}

}  // namespace tamsel::algorithms::distance
