// Triangle counts with one byte of marks per node: the neighbours of the
// node being counted are marked (bit 1: predecessor, bit 2: successor or
// undirected neighbour), so a membership test is one byte read and no set is
// built. Each piece of the pool's work owns one mark array and resets only
// the entries it marked. When most nodes of an undirected graph are asked
// for, each triangle is found once instead, from its first node in an order
// by degree, and credited to its three nodes: the same counts with far fewer
// rows read.
#include "algorithms/cluster/cluster.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "parallel/pool.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::cluster {
namespace {

constexpr std::uint8_t PRED_BIT = 1;
constexpr std::uint8_t SUCC_BIT = 2;

// Directions carried by a mark: the number of bits set in 0..3.
inline std::uint64_t directions(std::uint8_t mark) { return (mark & 1u) + (mark >> 1); }

struct Scratch {
  Vec<std::uint8_t> mark;
  Vec<std::uint32_t> nbrs;  // v's distinct neighbours, in first-seen order
};

// How many neighbours ahead the counting loops ask for a row: the rows of
// v's neighbours are scattered, and their first cache lines are the reads
// that the per-node work waits for.
constexpr std::size_t AHEAD = 8;

// Triangles are found from their first node when the node list holds at
// least 1/8 of n entries, FIRST_NODES_PER_ITEM first nodes per item of work.
constexpr std::uint64_t LATER_ROWS_FRACTION = 8;
constexpr std::uint64_t FIRST_NODES_PER_ITEM = 1024;

// Marks the targets of v's row with `bit`, listing each newly seen one; v
// itself is never marked.
void mark_row(const graph::Csr& rows, std::uint32_t v, std::uint8_t bit, Scratch& s) {
  for (const std::uint32_t w : rows.neighbors(v)) {
    if (w == v || (s.mark[w] & bit)) continue;
    if (s.mark[w] == 0) {
      prefetch(rows.offsets.data() + w);
      s.nbrs.push_back(w);
    }
    s.mark[w] |= bit;
  }
}

// Asks for the row of the neighbour AHEAD places after index i.
inline void prefetch_row(const graph::Csr& rows, const Scratch& s, std::size_t i) {
  if (i + AHEAD < s.nbrs.size()) prefetch(rows.targets.data() + rows.offsets[s.nbrs[i + AHEAD]]);
}

// Sum of the marks over u's row (in directions when `Bits`, else the
// marked targets), u itself skipped: its mark is set aside for the scan, so
// that a self-loop of u reads 0 and the loop needs no test per slot.
template <bool Bits>
std::uint64_t marked_in_row(const graph::Csr& rows, std::uint32_t u, std::uint8_t* mark) {
  const std::uint8_t own = mark[u];
  mark[u] = 0;
  const std::uint32_t* t = rows.targets.data();
  const std::uint64_t begin = rows.offsets[u], end = rows.offsets[u + 1];
  std::uint64_t c0 = 0, c1 = 0;
  std::uint64_t e = begin;
  for (; e + 2 <= end; e += 2) {
    if constexpr (Bits) {
      c0 += directions(mark[t[e]]);
      c1 += directions(mark[t[e + 1]]);
    } else {
      c0 += mark[t[e]] != 0;
      c1 += mark[t[e + 1]] != 0;
    }
  }
  if (e < end) c0 += Bits ? directions(mark[t[e]]) : (mark[t[e]] != 0);
  mark[u] = own;
  return c0 + c1;
}

TriangleCount count_undirected(const graph::Csr& out, std::uint32_t v, Scratch& s) {
  // vs = set(G[v]) - {v}; t = sum(len(vs & (set(G[w]) - {w})) for w in vs)
  mark_row(out, v, SUCC_BIT, s);
  TriangleCount r;
  for (std::size_t i = 0; i < AHEAD && i < s.nbrs.size(); ++i)
    prefetch(out.targets.data() + out.offsets[s.nbrs[i]]);
  for (std::size_t i = 0; i < s.nbrs.size(); ++i) {
    prefetch_row(out, s, i);
    r.t += marked_in_row<false>(out, s.nbrs[i], s.mark.data());
  }
  r.d = s.nbrs.size();
  return r;
}

TriangleCount count_directed(const graph::Csr& out, const graph::Csr& pred, std::uint32_t v, Scratch& s) {
  // for j in chain(ipreds, isuccs): t += |ipreds & jpreds| + |ipreds & jsuccs|
  //                                     + |isuccs & jpreds| + |isuccs & jsuccs|
  mark_row(pred, v, PRED_BIT, s);
  mark_row(out, v, SUCC_BIT, s);
  TriangleCount r;
  for (const std::uint32_t u : s.nbrs) {
    const std::uint64_t c = directions(s.mark[u]);
    const std::uint64_t reach =
        marked_in_row<true>(pred, u, s.mark.data()) + marked_in_row<true>(out, u, s.mark.data());
    r.t += c * reach;
    r.d += c;
    r.db += c == 2;
  }
  return r;
}

// Rows per item when the later rows are made on the pool.
constexpr std::uint64_t ROWS_PER_ITEM = 4096;

// Each row's slots towards nodes that come after the row's node, in slot
// order (self-loops left out). Nodes are ordered by their number of slots,
// then by position; any strict order gives the same counts, this one keeps
// the rows of the nodes with many neighbours short.
graph::Csr later_rows(const graph::Csr& out, std::uint64_t n) {
  const std::uint64_t items = (n + ROWS_PER_ITEM - 1) / ROWS_PER_ITEM;
  auto rows_of = [n](std::size_t item, auto&& row) {
    const std::uint64_t end = std::min<std::uint64_t>(n, (item + 1) * ROWS_PER_ITEM);
    for (std::uint64_t u = item * ROWS_PER_ITEM; u < end; ++u) row(static_cast<std::uint32_t>(u));
  };
  // Slot counts, cut to 32 bits: only their order matters.
  Vec<std::uint32_t> key(n);
  for (std::uint64_t u = 0; u < n; ++u) {
    key[u] = static_cast<std::uint32_t>(std::min<std::uint64_t>(out.offsets[u + 1] - out.offsets[u], UINT32_MAX));
  }
  // One flag per slot, so that the filling pass reads no other row.
  Vec<std::uint8_t> keep(out.num_slots());
  graph::Csr later;
  later.offsets.assign(n + 1, 0);
  parallel::for_each(
      items, [] { return 0; },
      [&](int&, std::size_t item) {
        rows_of(item, [&](std::uint32_t u) {
          std::uint64_t k = 0;
          for (std::uint64_t e = out.offsets[u]; e < out.offsets[u + 1]; ++e) {
            const std::uint32_t w = out.targets[e];
            const bool after = key[w] > key[u] || (key[w] == key[u] && w > u);
            keep[e] = after;
            k += after;
          }
          later.offsets[u + 1] = k;
        });
      });
  for (std::uint64_t u = 0; u < n; ++u) later.offsets[u + 1] += later.offsets[u];
  later.targets.resize(later.offsets[n]);
  parallel::for_each(
      items, [] { return 0; },
      [&](int&, std::size_t item) {
        rows_of(item, [&](std::uint32_t u) {
          std::uint64_t k = later.offsets[u];
          for (std::uint64_t e = out.offsets[u]; e < out.offsets[u + 1]; ++e) {
            if (keep[e]) later.targets[k++] = out.targets[e];
          }
        });
      });
  return later;
}

// Triangles through each node, each triangle found once from its first
// node: for u, for w in later(u), for x in later(w), x in later(u). On a
// graph that stores both directions of every edge and no parallel slots,
// t of a node is twice its triangles. Absent when a row holds two slots to
// one node (then the pairs must be counted per slot, node by node). The
// credits are integers added atomically, so their sum does not depend on
// the pool.
std::optional<Vec<std::uint64_t>> triangles_by_later_rows(const graph::Csr& later, std::uint64_t n) {
  Vec<std::uint64_t> tri(n, 0);
  std::atomic<bool> parallel_slots{false};
  const std::uint64_t items = (n + FIRST_NODES_PER_ITEM - 1) / FIRST_NODES_PER_ITEM;
  parallel::for_each(
      items, [n] { return Vec<std::uint8_t>(n, 0); },
      [&](Vec<std::uint8_t>& mark, std::size_t item) {
        const std::uint64_t end = std::min<std::uint64_t>(n, (item + 1) * FIRST_NODES_PER_ITEM);
        for (std::uint64_t u = item * FIRST_NODES_PER_ITEM;
             u < end && !parallel_slots.load(std::memory_order_relaxed); ++u) {
          const auto row = later.neighbors(static_cast<std::uint32_t>(u));
          bool repeated = false;
          for (const std::uint32_t w : row) {
            repeated |= mark[w] != 0;
            mark[w] = 1;
          }
          if (repeated) parallel_slots.store(true, std::memory_order_relaxed);
          std::uint64_t own = 0;
          for (std::size_t i = 0; i < row.size() && !repeated; ++i) {
            if (i + AHEAD < row.size()) prefetch(later.targets.data() + later.offsets[row[i + AHEAD]]);
            const std::uint32_t w = row[i];
            std::uint64_t found = 0;
            for (const std::uint32_t x : later.neighbors(w)) {
              if (mark[x]) {
                ++found;
                std::atomic_ref<std::uint64_t>(tri[x]).fetch_add(1, std::memory_order_relaxed);
              }
            }
            if (found) std::atomic_ref<std::uint64_t>(tri[w]).fetch_add(found, std::memory_order_relaxed);
            own += found;
          }
          if (own) std::atomic_ref<std::uint64_t>(tri[u]).fetch_add(own, std::memory_order_relaxed);
          for (const std::uint32_t w : row) mark[w] = 0;
        }
      });
  if (parallel_slots.load()) return std::nullopt;
  return tri;
}

}  // namespace

Vec<TriangleCount> triangle_counts(std::span<const std::uint32_t> nodes, std::uint64_t n, const graph::Csr& out,
                                   const graph::Csr* pred, bool symmetric) {
  Vec<TriangleCount> counts(nodes.size());
  // Counting most nodes of an undirected graph: find each triangle once.
  if (!pred && symmetric && n > 0 && nodes.size() >= n / LATER_ROWS_FRACTION) {
    if (const auto tri = triangles_by_later_rows(later_rows(out, n), n)) {
      // d: the neighbours other than v, each in one slot.
      parallel::for_each(
          nodes.size(), [] { return 0; },
          [&](int&, std::size_t i) {
            const std::uint32_t v = nodes[i];
            std::uint64_t d = 0;
            for (const std::uint32_t w : out.neighbors(v)) d += w != v;
            counts[i] = {2 * (*tri)[v], d, 0};
          });
      return counts;
    }
  }
  parallel::for_each(
      nodes.size(), [n] { return Scratch{Vec<std::uint8_t>(n, 0), Vec<std::uint32_t>()}; },
      [&](Scratch& s, std::size_t i) {
        const std::uint32_t v = nodes[i];
        counts[i] = pred ? count_directed(out, *pred, v, s) : count_undirected(out, v, s);
        for (const std::uint32_t u : s.nbrs) s.mark[u] = 0;
        s.nbrs.clear();
      });
  return counts;
}

}  // namespace tamsel::algorithms::cluster
