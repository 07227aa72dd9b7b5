// Dijkstra trees and single shortest paths: DijkstraState::run_tree (the
// engine of dijkstra_lengths, with parent recording and a target stop) from
// one source with the thread's search scratch, and from many sources on the
// worker pool. Pure C++, no Python
// here; runs without the interpreter lock.
#include "algorithms/paths/paths.h"

#include <algorithm>

#include "algorithms/traversal/search_scratch.h"
#include "parallel/pool.h"
#include "support/check.h"

namespace tamsel::algorithms::paths {

using traversal::DijkstraState;

namespace {

// The tuple form of the state's last tree run.
DijkstraTree tree_lists(const DijkstraState& s) {
  DijkstraTree out;
  const std::size_t k = s.order.size();
  out.order.assign(s.order.begin(), s.order.end());
  out.dist.resize(k);
  out.parent.resize(k);
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint32_t u = s.order[i];
    out.dist[i] = s.dist[u];
    out.parent[i] = s.parent[u];
  }
  out.first_seen.assign(s.touched.begin(), s.touched.end());
  return out;
}

}  // namespace

Result<DijkstraTree> dijkstra_tree(const graph::Csr& csr, std::uint64_t n,
                                   std::optional<std::span<const double>> weights, std::uint32_t source,
                                   std::optional<double> cutoff, std::optional<std::uint64_t> target) {
  TAMSEL_CHECK(csr.num_rows() == n, "Dijkstra tree: row count differs from the node count");
  traversal::ScratchLease scratch;
  DijkstraState& s = scratch->dijkstra[0];
  if (s.run_tree(csr, weights, source, cutoff, target)) return traversal::negative_cycle_error();
  return tree_lists(s);
}

Result<std::optional<DijkstraPath>> dijkstra_path(const graph::Csr& csr, std::uint64_t n,
                                                  std::optional<std::span<const double>> weights,
                                                  std::uint32_t source, std::uint32_t target,
                                                  std::optional<double> cutoff) {
  TAMSEL_CHECK(csr.num_rows() == n, "Dijkstra path: row count differs from the node count");
  traversal::ScratchLease scratch;
  DijkstraState& s = scratch->dijkstra[0];
  if (s.run_tree(csr, weights, source, cutoff, target)) return traversal::negative_cycle_error();
  // The search stops once the target is settled, so a reached target is last.
  if (s.order.empty() || s.order.back() != target) return std::optional<DijkstraPath>{};
  DijkstraPath out;
  out.dist = s.dist[target];
  // path = [target]; while path[-1] != source: path.append(parent[path[-1]])
  out.nodes.push_back(target);
  while (out.nodes.back() != source) {
    const std::uint32_t p = s.parent[out.nodes.back()];
    TAMSEL_CHECK(p < n && out.nodes.size() < n, "Dijkstra path: broken parent chain");
    out.nodes.push_back(p);
  }
  std::reverse(out.nodes.begin(), out.nodes.end());
  return std::optional<DijkstraPath>{std::move(out)};
}

Vec<std::optional<DijkstraTree>> dijkstra_tree_many(const graph::Csr& csr, std::uint64_t n,
                                                    std::span<const std::uint32_t> sources,
                                                    std::optional<std::span<const double>> weights,
                                                    std::optional<double> cutoff) {
  return parallel::map<std::optional<DijkstraTree>>(
      sources.size(), [&] { return DijkstraState(n); },
      [&](DijkstraState& s, std::size_t i) -> std::optional<DijkstraTree> {
        if (s.run_tree(csr, weights, sources[i], cutoff, std::nullopt)) return std::nullopt;
        return tree_lists(s);
      });
}

std::size_t dijkstra_tree_block() { return std::max<std::size_t>(1, parallel::num_threads()) * 8; }

}  // namespace tamsel::algorithms::paths
