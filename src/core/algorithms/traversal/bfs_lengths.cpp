// traversal::bfs_lengths: the level loop of NetworkX's
// _single_shortest_path_length. Pure C++, no Python here.
#include "algorithms/traversal/traversal.h"

#include "algorithms/traversal/bfs_walk.h"
#include "parallel/pool.h"
#include "support/check.h"

namespace tamsel::algorithms::traversal {

namespace {

// nextlevel = [source]; level = 0
// while nextlevel and cutoff > level: level += 1; ... (return once len(seen) == n)
struct LevelRule {
  double cutoff;
  // Depth is that of the level about to be scanned, so the last nodes kept lie one hop further:
  // cutoff 1.5 scans depths 0 and 1 and keeps nodes up to distance 2.
  bool operator()(std::uint64_t depth) const { return cutoff > static_cast<double>(depth); }  // false for NaN
  // The argument count picks the overload: the walk calls this one as its label, already passing
  // the new node's depth, and ignores the parent.
  std::uint32_t operator()(std::uint32_t, std::uint64_t depth) const { return static_cast<std::uint32_t>(depth); }
};

}  // namespace

BfsLengths bfs_lengths(const graph::Csr& csr, std::uint64_t n, std::size_t source, double cutoff) {
  TAMSEL_CHECK(source < n, "BFS: source out of range");
  BfsLengths out;
  const LevelRule rule{cutoff};
  bfs_walk<true>(csr, n, static_cast<std::uint32_t>(source), out.order, out.levels, 0, rule, rule);
  return out;
}

void bfs_lengths_into(const graph::Csr& csr, std::uint64_t n, std::size_t source, double cutoff,
                      BfsScratch& scratch, BfsLengths& out) {
  TAMSEL_CHECK(source < n && scratch.seen.size() == n, "BFS: source or scratch size out of range");
  // The walk fails on non-empty output lists, so a reused result must be emptied first.
  out.order.clear();
  out.levels.clear();
  const LevelRule rule{cutoff};
  bfs_walk_with<true>(csr, n, static_cast<std::uint32_t>(source), out.order, out.levels, 0, scratch.seen.data(),
                      rule, rule);
  // The order list names every node the walk flagged, so clearing costs only as much as was
  // reached. When the cutoff stops the walk at the source, its flag was never set and this store
  // changes nothing.
  for (const std::uint32_t v : out.order) scratch.seen[v] = 0;
}

Vec<BfsLengths> bfs_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                         double cutoff) {
  return for_each_source<BfsLengths>(sources, [&](std::uint32_t s) { return bfs_lengths(csr, n, s, cutoff); });
}

}  // namespace tamsel::algorithms::traversal
