// Bit-parallel BFS statistics: up to 64 breadth-first searches advance
// together, one bit per search, each pass over the rows moving every search
// by exactly one level. Also the plain queue BFS used as the reference in
// tests. Pure C++: no Python here; runs without the interpreter lock.
#include "algorithms/distance/distance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "parallel/pool.h"
#include "support/check.h"

namespace tamsel::algorithms::distance {
namespace {

// Counts, for every bit position j, how many of the added words have bit j
// set. The pending counts are bit-sliced (plane i holds bit i of each
// position's count), so adding a word costs a few word operations rather than
// one step per set bit; at most 255 words are pending before they are moved
// into the plain per-position counts. Settling and taking cost in proportion
// to the positions that were counted, so a level that finds a handful of
// nodes for one or two searches costs a handful of operations.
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

  // Moves the pending counts into the per-position counts.
  void settle() {
    if (pending_ == 0) return;
    std::uint64_t used = 0;
    for (const std::uint64_t plane : planes_) used |= plane;
    for (; used != 0; used &= used - 1) {
      const int j = std::countr_zero(used);
      std::uint64_t c = 0;
      for (std::size_t i = 0; i < PLANES; ++i) c |= ((planes_[i] >> j) & 1u) << i;
      counts_[j] += c;
    }
    planes_ = {};
    pending_ = 0;
  }

  // The settled count of position j, which is then zero again.
  std::uint64_t take(std::size_t j) { return std::exchange(counts_[j], 0); }

 private:
  static constexpr std::size_t PLANES = 8;
  static constexpr unsigned MAX_PENDING = (1u << PLANES) - 1;
  std::array<std::uint64_t, PLANES> planes_{};
  std::array<std::uint64_t, BFS_CHUNK> counts_{};
  unsigned pending_ = 0;
};

// Moves `bits` along the slots [slot, end) into `next`, appending every
// target whose next word was zero to `list` at `count`. The caller makes sure
// the list has room for end - slot more entries: the store is unconditional
// and only the count depends on the old word, so the loop has no branch.
inline void push_listed(const std::uint32_t* targets, std::uint64_t slot, std::uint64_t end, std::uint64_t bits,
                        std::uint64_t* next, std::uint32_t* list, std::size_t& count) {
  for (; slot < end; ++slot) {
    const std::uint32_t v = targets[slot];
    const std::uint64_t old = next[v];
    next[v] = old | bits;
    list[count] = v;
    count += old == 0;
  }
}

}  // namespace

void bfs_stats_chunk(const graph::Csr& csr, BitParallelBfs& scratch, std::span<const std::uint32_t> chunk,
                     std::span<BfsStats> out) {
  const std::size_t n = scratch.visited.size();
  const std::size_t k = chunk.size();
  TAMSEL_CHECK(k <= BFS_CHUNK && out.size() == k, "bit-parallel BFS chunk of the wrong size");
  TAMSEL_CHECK(csr.num_rows() == n, "bit-parallel BFS scratch made for another graph");
  const std::size_t capacity = BitParallelBfs::list_capacity(n);
  TAMSEL_CHECK(scratch.listed.size() == capacity && scratch.next_listed.size() == capacity,
               "bit-parallel BFS scratch made for another graph");
  std::uint64_t* const visited = scratch.visited.data();
  std::uint64_t* frontier = scratch.frontier.data();
  std::uint64_t* next = scratch.next.data();
  std::uint32_t* list = scratch.listed.data();
  std::uint32_t* next_list = scratch.next_listed.data();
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
  // While `listed` holds, list[0 .. count) are the nodes whose frontier word
  // is not zero, each once; otherwise the frontier is only known word by word.
  std::size_t count = 0;
  bool listed = true;
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint32_t s = chunk[j];
    const std::uint64_t slot = offsets[s], end = offsets[s + 1];
    if (listed && end - slot <= capacity - count) {
      push_listed(targets, slot, end, std::uint64_t{1} << j, frontier, list, count);
    } else {
      listed = false;
      for (std::uint64_t i = slot; i < end; ++i) frontier[targets[i]] |= std::uint64_t{1} << j;
    }
  }

  // Level d: frontier[w] holds the bits that arrived at w along a slot from
  // a node first reached at level d - 1. The bits not yet in visited[w] are
  // the searches that first reach w at level d; they move on along w's row
  // into next, which becomes the frontier of level d + 1:
  //   for w in nodes: fresh = frontier[w] & ~visited[w]; for v in row(w): next[v] |= fresh
  // Each node's step reads and writes only its own frontier and visited
  // words and only ORs into next, so the nodes of a level may be taken in
  // any order. A level is taken from its list when it has one (its arrivals
  // sit on at most n / SPARSE_FACTOR nodes), else by a pass over all n words.
  // The list of the following level is gathered while pushing, as long as it
  // has room; a full pass that pushed along at most `capacity` slots gathers
  // it afterwards from next. So a pass over all n words only follows a level
  // (or the sources' rows) that pushed along more than n / SPARSE_FACTOR
  // slots, and a long search on few nodes per level costs what it scans.
  // Each level consumes (zeroes) the frontier, so both arrays are all zero
  // again when the chunk ends after a level that found nothing.
  ColumnCounts found;  // found.take(j): nodes first reached by search j at level d
  for (std::uint32_t d = 1;; ++d) {
    std::uint64_t searches = 0;  // the searches that found a node at this level
    std::size_t next_count = 0;
    bool next_listed = true;
    // w's step: its arrivals leave the frontier, and those of searches that
    // had not reached w yet are marked visited and counted.
    const auto take_arrivals = [&](std::size_t w) {
      const std::uint64_t fresh = frontier[w] & ~visited[w];
      frontier[w] = 0;
      if (fresh != 0) {
        searches |= fresh;
        visited[w] |= fresh;
        found.add(fresh);
      }
      return fresh;
    };
    if (listed) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t w = list[i];
        const std::uint64_t fresh = take_arrivals(w);
        if (fresh == 0) continue;
        const std::uint64_t slot = offsets[w], end = offsets[w + 1];
        if (next_listed && end - slot <= capacity - next_count) {
          push_listed(targets, slot, end, fresh, next, next_list, next_count);
        } else {
          next_listed = false;
          for (std::uint64_t s = slot; s < end; ++s) next[targets[s]] |= fresh;
        }
      }
    } else {
      std::uint64_t pushed = 0;
      for (std::size_t w = 0; w < n; ++w) {
        if (frontier[w] == 0) continue;
        const std::uint64_t fresh = take_arrivals(w);
        if (fresh == 0) continue;
        const std::uint64_t slot = offsets[w], end = offsets[w + 1];
        pushed += end - slot;
        for (std::uint64_t s = slot; s < end; ++s) next[targets[s]] |= fresh;
      }
      // At most `pushed` next words are non-zero, so the list has room and
      // the gathering may stop once it holds that many.
      next_listed = pushed <= capacity;
      if (next_listed) {
        for (std::size_t v = 0; v < n && next_count < pushed; ++v) {
          next_list[next_count] = static_cast<std::uint32_t>(v);
          next_count += next[v] != 0;
        }
      }
    }
    if (searches == 0) break;
    found.settle();
    for (std::uint64_t bits = searches; bits != 0; bits &= bits - 1) {
      const int j = std::countr_zero(bits);
      const std::uint64_t c = found.take(static_cast<std::size_t>(j));
      out[j].reached += c;
      out[j].total += c * d;
      out[j].max = d;
    }
    std::swap(frontier, next);
    std::swap(list, next_list);
    count = next_count;
    listed = next_listed;
  }
}

Vec<BfsStats> bfs_stats(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources) {
  TAMSEL_CHECK(csr.num_rows() == n, "BFS rows do not match the node count");
  Vec<BfsStats> out(sources.size());
  const std::size_t chunks = (sources.size() + BFS_CHUNK - 1) / BFS_CHUNK;
  parallel::for_each(
      chunks, [n] { return BitParallelBfs(n); },
      [&](BitParallelBfs& scratch, std::size_t c) {
        const std::size_t first = c * BFS_CHUNK;
        const std::size_t len = std::min(BFS_CHUNK, sources.size() - first);
        bfs_stats_chunk(csr, scratch, sources.subspan(first, len), std::span<BfsStats>(out).subspan(first, len));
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
