// rx::build_rx and its counting placement rx::fill_rows. petgraph prepends
// each new edge to the edge lists of its endpoints, so a node's neighbours
// come newest first; an undirected node lists its outgoing edges, then its
// incoming ones without self-loops. Pure C++: no Python here; linear in
// nodes plus edges, no sorting.
#include "rx/rx.h"

#include <string>

#include "native/assemble.h"

namespace tamsel::rx {

// The rows of n nodes filled by a counting placement with the entries of
// `first`, then those of `second`: each is a generator called as g(f) that
// calls f(node, other end, edge index) for its entries in list order, and
// is run twice (counts, then placement). Rows keep the order of the lists.
template <class First, class Second>
native::Rows fill_rows(std::uint64_t n, First&& first, Second&& second) {
  return native::rows(n, [&](auto&& f) {
    first(f);
    second(f);
  });
}

namespace {

Vec<double> slot_costs(std::span<const double> costs, std::span<const std::uint32_t> slot_edge) {
  Vec<double> out;
  resize_huge(out, slot_edge.size());
  for (std::size_t s = 0; s < slot_edge.size(); ++s) out[s] = costs[slot_edge[s]];
  return out;
}

}  // namespace

Result<graph::CoreGraph> build_rx(std::uint64_t n, bool directed, std::span<const std::uint32_t> src,
                                  std::span<const std::uint32_t> dst, std::optional<std::span<const double>> costs) {
  const std::size_t m = src.size();
  if (dst.size() != m || (costs && costs->size() != m)) return value_error("edge arrays differ in length");
  if (n > UINT32_MAX) return value_error("node count " + std::to_string(n) + " exceeds 4294967295");
  if (m > UINT32_MAX) return value_error("edge count " + std::to_string(m) + " exceeds 4294967295");
  for (const std::uint32_t u : src)
    if (u >= n) return value_error("edge endpoint out of range");
  for (const std::uint32_t v : dst)
    if (v >= n) return value_error("edge endpoint out of range");

  const std::uint32_t* s = src.data();
  const std::uint32_t* d = dst.data();
  const auto edges = static_cast<std::uint32_t>(m);
  // Newest edge first: i from m-1 down to 0.
  auto out_entries = [&](auto&& f) {
    for (std::uint32_t i = edges; i-- > 0;) f(s[i], d[i], i);
  };
  auto in_entries = [&](auto&& f) {
    for (std::uint32_t i = edges; i-- > 0;) f(d[i], s[i], i);
  };
  auto undirected_in_entries = [&](auto&& f) {
    for (std::uint32_t i = edges; i-- > 0;)
      if (s[i] != d[i]) f(d[i], s[i], i);
  };
  auto nothing = [](auto&&) {};

  graph::CoreGraph g;
  g.n = n;
  g.directed = directed;
  g.pred_exact = true;
  native::Rows out, in;
  if (directed) {
    out = fill_rows(n, out_entries, nothing);
    in = fill_rows(n, in_entries, nothing);
  } else {
    out = fill_rows(n, out_entries, undirected_in_entries);
  }
  if (costs) {
    graph::Weights w;
    w.values = slot_costs(*costs, out.slot_edge);
    if (directed) w.pred_values = slot_costs(*costs, in.slot_edge);
    w.all_int = false;
    w.has_hidden = false;
    w.any_int = false;
    g.weights.insert_or_assign(std::string(COST_COLUMN), std::move(w));
  }
  g.out = std::move(out.csr);
  if (directed) g.pred = std::move(in.csr);
  return g;
}

}  // namespace tamsel::rx
