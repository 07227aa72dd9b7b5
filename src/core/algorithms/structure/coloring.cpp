// Largest-first greedy colouring, as NetworkX's greedy_color with
// strategy="largest_first" and interchange=False. Pure C++: no Python here.
#include <algorithm>

#include "algorithms/structure/row_prefetch.h"
#include "algorithms/structure/structure.h"

namespace tamsel::algorithms::structure {
namespace {

// sorted(G, key=G.degree, reverse=True): stable, so equal degrees keep
// ascending position order. A counting sort by degree gives the same order
// in linear time.
Vec<std::uint32_t> largest_first(std::span<const std::uint64_t> degrees) {
  const std::uint64_t n = degrees.size();
  Vec<std::uint32_t> order(n);
  if (n < 2) {
    for (std::uint64_t v = 0; v < n; ++v) order[v] = static_cast<std::uint32_t>(v);
    return order;
  }
  const std::uint64_t max_deg = *std::max_element(degrees.begin(), degrees.end());
  // start[k]: first index in `order` of the nodes of degree max_deg - k.
  Vec<std::uint64_t> start(max_deg + 2, 0);
  for (std::uint64_t d : degrees) ++start[max_deg - d + 1];
  for (std::uint64_t k = 0; k <= max_deg; ++k) start[k + 1] += start[k];
  for (std::uint64_t v = 0; v < n; ++v) order[start[max_deg - degrees[v]]++] = static_cast<std::uint32_t>(v);
  return order;
}

}  // namespace

Coloring greedy_color(const graph::Csr& out, std::span<const std::uint64_t> degrees) {
  constexpr std::uint32_t NONE = 0xFFFFFFFFu;
  Coloring r{largest_first(degrees), Vec<std::uint32_t>(degrees.size(), NONE)};
  // stamp[c] == s: colour c is taken by a coloured successor of the node
  // with stamp s (its 1-based index in the order); never cleared.
  Vec<std::uint32_t> stamp;
  const std::uint64_t n = r.order.size();
  const auto fetch = [&](std::uint32_t u) { prefetch(&r.colors[u]); };
  const auto node_at = [&](std::uint64_t k) { return r.order[k]; };
  for (std::uint64_t i = 0; i < n; ++i) {
    prefetch_ahead(out, i, n, node_at, fetch);
    const std::uint32_t v = r.order[i];
    const auto s = static_cast<std::uint32_t>(i + 1);
    walk_row(out.neighbors(v), fetch, [&](std::uint32_t u) {
      const std::uint32_t c = r.colors[u];
      if (c == NONE) return;
      if (c >= stamp.size()) stamp.resize(std::uint64_t{c} + 1, 0);
      stamp[c] = s;
    });
    std::uint32_t c = 0;
    while (c < stamp.size() && stamp[c] == s) ++c;
    r.colors[v] = c;
  }
  return r;
}

}  // namespace tamsel::algorithms::structure
