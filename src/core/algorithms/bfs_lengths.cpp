// traversal::bfs_lengths: the level loop of NetworkX's
// _single_shortest_path_length. Pure C++, no Python here.
#include "algorithms/traversal.h"

#include "parallel/pool.h"
#include "support/check.h"

namespace tamsel::algorithms::traversal {

BfsLengths bfs_lengths(const graph::Csr& csr, std::uint64_t n, std::size_t source, double cutoff) {
  BfsLengths out;
  if (!(cutoff > 0.0)) {  // also NaN: the source alone, without flags for n nodes
    TAMSEL_CHECK(source < n && csr.num_rows() == n, "BFS: source or row count out of range");
    out.order.push_back(static_cast<std::uint32_t>(source));
    out.levels.push_back(0);
    return out;
  }
  BfsScratch scratch(n);
  bfs_lengths_into(csr, n, source, cutoff, scratch, out);
  return out;
}

void bfs_lengths_into(const graph::Csr& csr, std::uint64_t n, std::size_t source, double cutoff,
                      BfsScratch& scratch, BfsLengths& out) {
  TAMSEL_CHECK(source < n && csr.num_rows() == n && scratch.seen.size() == n,
               "BFS: source, row count or scratch size out of range");
  out.order.clear();
  out.levels.clear();
  out.order.push_back(static_cast<std::uint32_t>(source));
  out.levels.push_back(0);
  if (!(cutoff > 0.0)) return;  // also NaN

  std::uint8_t* seen = scratch.seen.data();
  seen[source] = 1;
  std::uint64_t seen_count = 1;
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();

  // nextlevel = [source]; level = 0
  // while nextlevel and cutoff > level:
  //     level += 1; for v in thislevel: for w in adj[v]: if w not in seen: seen[w] = level
  //     (return as soon as len(seen) == n)
  std::size_t level_begin = 0, level_end = 1;
  std::uint32_t d = 0;
  for (;;) {
    ++d;
    bool all_seen = false;
    for (std::size_t i = level_begin; i < level_end && !all_seen; ++i) {
      const std::uint32_t u = out.order[i];
      for (std::uint64_t slot = offsets[u], end = offsets[u + 1]; slot < end; ++slot) {
        const std::uint32_t v = targets[slot];
        TAMSEL_CHECK(v < n, "BFS: slot target out of range");
        if (seen[v]) continue;
        seen[v] = 1;
        ++seen_count;
        out.order.push_back(v);
        out.levels.push_back(d);
      }
      all_seen = seen_count == n;
    }
    if (all_seen) break;
    if (out.order.size() == level_end) break;  // the pass found nothing new
    if (!(cutoff > static_cast<double>(d))) break;
    level_begin = level_end;
    level_end = out.order.size();
  }
  for (const std::uint32_t v : out.order) seen[v] = 0;
}

std::vector<BfsLengths> bfs_many(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                                 double cutoff) {
  // No per-piece scratch: every search makes its own seen flags.
  struct NoScratch {};
  return parallel::map<BfsLengths>(
      sources.size(), [] { return NoScratch{}; },
      [&](NoScratch&, std::size_t i) { return bfs_lengths(csr, n, sources[i], cutoff); });
}

}  // namespace tamsel::algorithms::traversal
