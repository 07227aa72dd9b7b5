// paths::bfs_tree and paths::bfs_tree_many: breadth-first discovery order
// with each node's discoverer, as NetworkX's single_source_shortest_path
// builds its paths (one search per source on the worker pool for the many
// form). Pure C++, no Python here; runs without the interpreter lock.
#include "algorithms/traversal/bfs_walk.h"
#include "algorithms/paths/paths.h"
#include "parallel/pool.h"

namespace tamsel::algorithms::paths {

BfsTree bfs_tree(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, double cutoff) {
  BfsTree out;
  // nextlevel = {source}; paths = {source: [source]}; level = 0
  // while nextlevel and cutoff > level: thislevel = nextlevel; nextlevel = {}
  //     for v in thislevel: for w in adj[v]: if w not in paths: paths[w] = paths[v] + [w]; nextlevel[w] = 1
  //     level += 1
  traversal::bfs_walk<false>(
      csr, n, source, out.order, out.parents, graph::NO_PARENT,
      [cutoff](std::uint64_t depth) { return cutoff > static_cast<double>(depth); },  // false for NaN
      [](std::uint32_t parent, std::uint64_t) { return parent; });
  return out;
}

Vec<BfsTree> bfs_tree_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                           double cutoff) {
  return traversal::for_each_source<BfsTree>(sources,
                                             [&](std::uint32_t s) { return bfs_tree(csr, n, s, cutoff); });
}

}  // namespace tamsel::algorithms::paths
