// Triangle counts with one byte of marks per node: the neighbours of the
// node being counted are marked (bit 1: predecessor, bit 2: successor or
// undirected neighbour), so a membership test is one byte read and no set is
// built. Each piece of the pool's work owns one mark array and resets only
// the entries it marked.
#include "algorithms/cluster.h"

#include "parallel/pool.h"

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

// Marks the targets of v's row with `bit`, listing each newly seen one; v
// itself is never marked.
void mark_row(const graph::Csr& rows, std::uint32_t v, std::uint8_t bit, Scratch& s) {
  for (const std::uint32_t w : rows.neighbors(v)) {
    if (w == v || (s.mark[w] & bit)) continue;
    if (s.mark[w] == 0) s.nbrs.push_back(w);
    s.mark[w] |= bit;
  }
}

// Sum of the marks (counted in directions when `bits`) over u's row, u
// itself skipped.
template <bool Bits>
std::uint64_t marked_in_row(const graph::Csr& rows, std::uint32_t u, const std::uint8_t* mark) {
  std::uint64_t c = 0;
  for (const std::uint32_t w : rows.neighbors(u)) {
    if (w == u) continue;
    if constexpr (Bits) {
      c += directions(mark[w]);
    } else {
      c += mark[w] != 0;
    }
  }
  return c;
}

TriangleCount count_undirected(const graph::Csr& out, std::uint32_t v, Scratch& s) {
  // vs = set(G[v]) - {v}; t = sum(len(vs & (set(G[w]) - {w})) for w in vs)
  mark_row(out, v, SUCC_BIT, s);
  TriangleCount r;
  for (const std::uint32_t u : s.nbrs) r.t += marked_in_row<false>(out, u, s.mark.data());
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
    const std::uint64_t reach = marked_in_row<true>(pred, u, s.mark.data()) + marked_in_row<true>(out, u, s.mark.data());
    r.t += c * reach;
    r.d += c;
    r.db += c == 2;
  }
  return r;
}

}  // namespace

Vec<TriangleCount> triangle_counts(std::span<const std::uint32_t> nodes, std::uint64_t n, const graph::Csr& out,
                                   const graph::Csr* pred) {
  Vec<TriangleCount> counts(nodes.size());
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
