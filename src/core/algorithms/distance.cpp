// Bit-parallel BFS statistics: up to 64 breadth-first searches advance
// together, one bit per search, each pass over the rows moving every search
// by exactly one level. Also the plain queue BFS used as the reference in
// tests. Pure C++: no Python here; runs without the interpreter lock.
#include "algorithms/distance.h"

#include <algorithm>
#include <array>
#include <utility>

#include "parallel/pool.h"
#include "support/check.h"

namespace tamsel::algorithms::distance {
namespace {

// Counts, for every bit position j, how many of the added words have bit j
// set. The pending counts are bit-sliced (plane i holds bit i of each
// position's count), so adding a word costs a few word operations rather than
// one step per set bit; at most 255 words are pending before they are moved
// into the plain per-position counts.
class ColumnCounts {
 public:
  void add(std::uint64_t x) {
    for (std::size_t i = 0; x != 0 && i < PLANES; ++i) {
      const std::uint64_t carry = planes_[i] & x;
      planes_[i] ^= x;
      x = carry;
    }
    if (++pending_ == MAX_PENDING) settle();
  }

  // The count of position j since the last clear().
  std::uint64_t count(std::size_t j) const { return counts_[j]; }

  // Moves the pending counts into the per-position counts.
  void settle() {
    for (std::size_t j = 0; j < BFS_CHUNK; ++j) {
      std::uint64_t c = 0;
      for (std::size_t i = 0; i < PLANES; ++i) c |= ((planes_[i] >> j) & 1u) << i;
      counts_[j] += c;
    }
    planes_ = {};
    pending_ = 0;
  }

  void clear() { counts_ = {}; }

 private:
  static constexpr std::size_t PLANES = 8;
  static constexpr unsigned MAX_PENDING = (1u << PLANES) - 1;
  std::array<std::uint64_t, PLANES> planes_{};
  std::array<std::uint64_t, BFS_CHUNK> counts_{};
  unsigned pending_ = 0;
};

}  // namespace

void bfs_stats_chunk(const graph::Csr& csr, BitParallelBfs& scratch,
                     std::span<const std::uint32_t> chunk, std::span<BfsStats> out) {
  const std::size_t n = scratch.visited.size();
  const std::size_t k = chunk.size();
  TAMSEL_CHECK(k <= BFS_CHUNK && out.size() == k, "bit-parallel BFS chunk of the wrong size");
  TAMSEL_CHECK(csr.num_rows() == n, "bit-parallel BFS scratch made for another graph");
  std::uint64_t* const visited = scratch.visited.data();
  std::uint64_t* frontier = scratch.frontier.data();
  std::uint64_t* next = scratch.next.data();
  const std::uint64_t* const offsets = csr.offsets.data();
  const std::uint32_t* const targets = csr.targets.data();

  // Between chunks `frontier` and `next` are all zero; only `visited` is
  // cleared here.
  std::fill(visited, visited + n, 0);
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint32_t s = chunk[j];
    TAMSEL_CHECK(s < n, "BFS source beyond the node count");
    out[j] = BfsStats{};
    visited[s] |= std::uint64_t{1} << j;
  }
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint32_t s = chunk[j];
    for (std::uint64_t slot = offsets[s], end = offsets[s + 1]; slot < end; ++slot)
      frontier[targets[slot]] |= std::uint64_t{1} << j;
  }

  // Level d: frontier[w] holds the bits that arrived at w along a slot from
  // a node first reached at level d - 1. The bits not yet in visited[w] are
  // the searches that first reach w at level d; they move on along w's row
  // into next, which becomes the frontier of level d + 1:
  //   for w in nodes: fresh = frontier[w] & ~visited[w]; for v in row(w): next[v] |= fresh
  // Each pass consumes (zeroes) the frontier, so both arrays are all zero
  // again when the chunk ends after a pass that found nothing.
  ColumnCounts found;  // found.count(j): nodes first reached by search j at level d
  for (std::uint32_t d = 1;; ++d) {
    bool any = false;
    for (std::size_t w = 0; w < n; ++w) {
      const std::uint64_t arrived = frontier[w];
      if (arrived == 0) continue;
      frontier[w] = 0;
      const std::uint64_t fresh = arrived & ~visited[w];
      if (fresh == 0) continue;
      any = true;
      visited[w] |= fresh;
      found.add(fresh);
      for (std::uint64_t slot = offsets[w], end = offsets[w + 1]; slot < end; ++slot) next[targets[slot]] |= fresh;
    }
    if (!any) break;
    found.settle();
    for (std::size_t j = 0; j < k; ++j) {
      const std::uint64_t c = found.count(j);
      if (c == 0) continue;
      out[j].reached += c;
      out[j].total += c * d;
      out[j].max = d;
    }
    found.clear();
    std::swap(frontier, next);
  }
}

Vec<BfsStats> bfs_stats(const graph::Csr& csr, std::uint64_t n,
                        std::span<const std::uint32_t> sources) {
  TAMSEL_CHECK(csr.num_rows() == n, "BFS rows do not match the node count");
  Vec<BfsStats> out(sources.size());
  const std::size_t chunks = (sources.size() + BFS_CHUNK - 1) / BFS_CHUNK;
  parallel::for_each(
      chunks, [n] { return BitParallelBfs(n); },
      [&](BitParallelBfs& scratch, std::size_t c) {
        const std::size_t first = c * BFS_CHUNK;
        const std::size_t len = std::min(BFS_CHUNK, sources.size() - first);
        bfs_stats_chunk(csr, scratch, sources.subspan(first, len),
                        std::span<BfsStats>(out).subspan(first, len));
      });
  return out;
}

BfsStats bfs_stats_reference(const graph::Csr& csr, std::uint64_t n, std::uint32_t source) {
  TAMSEL_CHECK(csr.num_rows() == n && source < n, "BFS source beyond the node count");
  constexpr std::uint32_t UNSEEN = 0xFFFFFFFFu;
  Vec<std::uint32_t> level(n, UNSEEN);
  Vec<std::uint32_t> queue;
  queue.reserve(n);
  level[source] = 0;
  queue.push_back(source);
  BfsStats stats;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t u = queue[head];
    for (std::uint32_t v : csr.neighbors(u)) {
      if (level[v] != UNSEEN) continue;
      level[v] = level[u] + 1;
      queue.push_back(v);
      stats.reached += 1;
      stats.total += level[v];
      stats.max = level[v];
    }
  }
  return stats;
}

}  // namespace tamsel::algorithms::distance
