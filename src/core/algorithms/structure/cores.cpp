// Core numbers (Batagelj-Zaversnik bucket peeling) and the two-colouring
// test. Both walk a node's neighbour chain: its out row, then, on a directed
// graph, its pred row, so a directed graph is read as its underlying
// undirected graph with one entry per slot. Pure C++: no Python here.
#include <algorithm>

#include "algorithms/structure/row_prefetch.h"
#include "algorithms/structure/structure.h"

namespace tamsel::algorithms::structure {
namespace {

using graph::CoreGraph;
using graph::Csr;

// Calls visit(u) for every entry of v's neighbour chain, in chain order,
// with fetch(u) ahead of each.
template <class Fetch, class Visit>
inline void for_each_in_chain(const Csr& out, const Csr* pred, std::uint32_t v, Fetch&& fetch, Visit&& visit) {
  walk_row(out.neighbors(v), fetch, visit);
  if (pred) walk_row(pred->neighbors(v), fetch, visit);
}

bool has_self_loop(const Csr& out, std::uint64_t n) {
  for (std::uint64_t v = 0; v < n; ++v) {
    const auto row = out.neighbors(static_cast<std::uint32_t>(v));
    if (std::find(row.begin(), row.end(), static_cast<std::uint32_t>(v)) != row.end()) return true;
  }
  return false;
}

}  // namespace

std::optional<Vec<std::uint32_t>> core_number(const CoreGraph& g) {
  const std::uint64_t n = g.n;
  if (has_self_loop(g.out, n)) return std::nullopt;
  const Csr* pred = g.directed && g.pred ? &*g.pred : nullptr;

  Vec<std::uint32_t> deg(n);
  std::uint32_t max_deg = 0;
  for (std::uint64_t v = 0; v < n; ++v) {
    const auto p = static_cast<std::uint32_t>(v);
    std::uint64_t d = g.out.offsets[v + 1] - g.out.offsets[v];
    if (pred) d += pred->offsets[v + 1] - pred->offsets[v];
    TAMSEL_CHECK(d < 0xFFFFFFFFu, "node degree beyond 32 bits");
    deg[p] = static_cast<std::uint32_t>(d);
    max_deg = std::max(max_deg, deg[p]);
  }

  // bin[d]: first index in vert of the bucket of degree d.
  Vec<std::uint64_t> bin(std::uint64_t{max_deg} + 2, 0);
  for (std::uint64_t v = 0; v < n; ++v) ++bin[deg[v] + 1];
  for (std::uint64_t i = 0; i <= max_deg; ++i) bin[i + 1] += bin[i];

  Vec<std::uint32_t> vert(n);
  Vec<std::uint64_t> pos(n);
  {
    Vec<std::uint64_t> cursor(bin);
    for (std::uint64_t v = 0; v < n; ++v) {
      pos[v] = cursor[deg[v]]++;
      vert[pos[v]] = static_cast<std::uint32_t>(v);
    }
  }

  const auto fetch = [&](std::uint32_t u) {
    prefetch(&deg[u]);
    prefetch(&pos[u]);
  };
  const auto node_at = [&](std::uint64_t k) { return vert[k]; };
  // Peel in bucket order; a neighbour of higher degree moves to the front of
  // its bucket and drops one degree. Processed nodes stay in the chains: their
  // degree never exceeds that of a later node, so the test skips them.
  for (std::uint64_t i = 0; i < n; ++i) {
    // Rows are short and far apart: fetch the rows and the states of the
    // nodes coming next in bucket order.
    prefetch_ahead(g.out, i, n, node_at, fetch);
    if (pred) prefetch_ahead(*pred, i, n, node_at, fetch);
    const std::uint32_t v = vert[i];
    const std::uint32_t dv = deg[v];
    for_each_in_chain(g.out, pred, v, fetch, [&](std::uint32_t u) {
      const std::uint32_t du = deg[u];
      if (du <= dv) return;
      const std::uint64_t pw = bin[du];
      const std::uint32_t w = vert[pw];
      if (u != w) {
        const std::uint64_t pu = pos[u];
        vert[pu] = w;
        vert[pw] = u;
        pos[u] = pw;
        pos[w] = pu;
      }
      bin[du] = pw + 1;
      deg[u] = du - 1;
    });
  }
  return deg;
}

bool is_bipartite(const CoreGraph& g) {
  const std::uint64_t n = g.n;
  if (n == 0) return true;
  const Csr* pred = g.directed && g.pred ? &*g.pred : nullptr;
  constexpr std::uint8_t UNCOLORED = 2;
  Vec<std::uint8_t> color(n, UNCOLORED);
  Vec<std::uint32_t> stack;
  for (std::uint64_t s = 0; s < n; ++s) {
    if (color[s] != UNCOLORED) continue;
    color[s] = 1;
    stack.push_back(static_cast<std::uint32_t>(s));
    while (!stack.empty()) {
      const std::uint32_t v = stack.back();
      stack.pop_back();
      // Nodes are pushed with their row bounds fetched; the row of the one
      // below is fetched now, as it comes next unless v pushes others.
      if (!stack.empty()) {
        prefetch_row_targets(g.out, stack.back());
        if (pred) prefetch_row_targets(*pred, stack.back());
      }
      const std::uint8_t cv = color[v];
      const auto c = static_cast<std::uint8_t>(1 - cv);
      bool conflict = false;
      // A plain loop rather than for_each_in_chain: the test stops at the
      // first conflict.
      for (int side = 0; side < (pred ? 2 : 1) && !conflict; ++side) {
        for (std::uint32_t u : (side == 0 ? g.out : *pred).neighbors(v)) {
          if (color[u] == UNCOLORED) {
            color[u] = c;
            stack.push_back(u);
            prefetch_row_bounds(g.out, u);
            if (pred) prefetch_row_bounds(*pred, u);
          } else if (color[u] == cv) {
            conflict = true;
            break;
          }
        }
      }
      if (conflict) return false;
    }
  }
  return true;
}

}  // namespace tamsel::algorithms::structure
