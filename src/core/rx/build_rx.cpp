// rx::build_rx and its counting placement rx::fill_rows. petgraph prepends
// each new edge to the edge lists of its endpoints, so a node's neighbours
// come newest first; an undirected node lists its outgoing edges, then its
// incoming ones without self-loops. Pure C++: no Python here; linear in
// nodes plus edges, no sorting.
#include "rx/rx.h"

#include <string>

#include "native/assemble.h"

namespace tamsel::rx {

namespace {

// How many entries ahead a row's cursor is fetched.
constexpr std::uint32_t AHEAD = 16;

// The entries (node[i], other[i]) of the edges i from m-1 down to 0 (newest
// first), as native::place_rows takes them: (src, dst) gives the
// out-entries, (dst, src) the in-entries; `skip_loops` leaves out
// self-loops. The payload is the edge's cost when `costs` is given (unused
// otherwise): the rows need no edge indices beyond that.
struct Entries {
  const std::uint32_t* node;
  const std::uint32_t* other;
  const double* costs;
  std::uint32_t m;
  bool skip_loops;

  template <class F, class Hint>
  void operator()(F&& f, Hint&& hint) const {
    for (std::uint32_t i = m; i-- > 0;) {
      if (i >= AHEAD) hint(node[i - AHEAD]);
      if (skip_loops && node[i] == other[i]) continue;
      f(node[i], other[i], costs ? costs[i] : 0.0);
    }
  }
};

}  // namespace

// rx::fill_rows: one Csr over n nodes filled by a counting placement with
// the entries of `first`, then those of `second` (rows keep the order of the
// lists), and with costs, the cost column aligned with its slots.
graph::Csr fill_rows(std::uint64_t n, const Entries& first, const Entries* second, Vec<double>* slot_costs) {
  return native::place_rows<double>(
      n,
      [&](auto&& f, auto&& hint) {
        first(f, hint);
        if (second) (*second)(f, hint);
      },
      slot_costs);
}

Result<graph::CoreGraph> build_rx(std::uint64_t n, bool directed, std::span<const std::uint32_t> src,
                                  std::span<const std::uint32_t> dst,
                                  std::optional<std::span<const double>> costs) {
  const std::size_t m = src.size();
  if (dst.size() != m || (costs && costs->size() != m)) return value_error("edge arrays differ in length");
  if (n > UINT32_MAX) return value_error("node count " + std::to_string(n) + " exceeds 4294967295");
  if (m > UINT32_MAX) return value_error("edge count " + std::to_string(m) + " exceeds 4294967295");
  for (const std::uint32_t u : src)
    if (u >= n) return value_error("edge endpoint out of range");
  for (const std::uint32_t v : dst)
    if (v >= n) return value_error("edge endpoint out of range");

  const auto edges = static_cast<std::uint32_t>(m);
  const double* c = costs ? costs->data() : nullptr;
  const Entries out_entries{src.data(), dst.data(), c, edges, false};
  const Entries in_entries{dst.data(), src.data(), c, edges, !directed};

  graph::CoreGraph g;
  g.n = n;
  g.directed = directed;
  g.pred_exact = true;
  graph::Weights w;
  w.flags = {.all_int = false, .has_hidden = false, .any_int = false};
  Vec<double> pred_costs;
  if (directed) {
    g.out = fill_rows(n, out_entries, nullptr, costs ? &w.values : nullptr);
    g.pred = fill_rows(n, in_entries, nullptr, costs ? &pred_costs : nullptr);
    if (costs) w.pred_values = std::move(pred_costs);
  } else {
    g.out = fill_rows(n, out_entries, &in_entries, costs ? &w.values : nullptr);
  }
  if (costs) g.weights.insert_or_assign(std::string(COST_COLUMN), std::move(w));
  return g;
}

}  // namespace tamsel::rx
