// The shared helpers of CoreGraph: source lists, weight columns, reverse
// walks, degrees, edge counts and the counting transpose. Pure C++: no
// Python here; every function reads the graph without changing it, apart from
// filling the unit-weight cache once.
#include "graph/core_graph.h"

#include <algorithm>

namespace tamsel::graph {

// No list means every node in position order, whereas a list that is present but empty stays
// empty. A given list keeps its order and duplicates, and one entry at or above n fails the whole
// call.
Result<Vec<std::uint32_t>> CoreGraph::sources_or_all(std::optional<Vec<std::uint32_t>> sources) const {
  if (!sources) {
    Vec<std::uint32_t> all(n);
    for (std::uint64_t i = 0; i < n; ++i) all[i] = static_cast<std::uint32_t>(i);
    return all;
  }
  for (std::uint32_t s : *sources)
    if (s >= n) return index_error(NODE_OUT_OF_RANGE);
  return std::move(*sources);
}

// Yields a view into storage the graph owns, not a copy, so the span must not outlive the graph or
// a change to that column. No name gives an empty optional, which is a success and distinct from
// the error for an unknown name.
Result<std::optional<std::span<const double>>> CoreGraph::weight_slice(const std::optional<std::string>& name,
                                                                       bool pred_side) const {
  using Slice = std::optional<std::span<const double>>;
  if (!name) return Slice{};
  if (auto it = weights.find(*name); it != weights.end()) {
    const Weights& w = it->second;
    // Pred rows order their slots differently from out rows, so a directed reverse walk needs the
    // column permuted to match.
    if (pred_side && directed && w.pred_values) return Slice{std::span<const double>(*w.pred_values)};
    return Slice{std::span<const double>(w.values)};
  }
  if (native) {
    // Every entry is 1.0, so slot order does not matter and one cached column serves any missing
    // name on either side.
    const Vec<double>& unit = unit_weights.get_or_init([&] { return Vec<double>(out.num_slots(), 1.0); });
    return Slice{std::span<const double>(unit)};
  }
  return attribute_not_converted(*name);
}

// Pairs an adjacency with a weight column indexed by the same slots; a caller reads both with one
// slot number, so the two must be chosen together.
Result<PathAdj> CoreGraph::path_adj(const std::optional<std::string>& weight, bool reverse) const {
  if (!reverse) {
    TAMSEL_TRY_ASSIGN(auto column, weight_slice(weight, false));
    return PathAdj{&out, column};
  }
  // Undirected rows hold each edge from both ends, so without a separate pred the out rows serve
  // as their own reverse.
  if (!directed || pred_exact) {
    TAMSEL_TRY_ASSIGN(auto column, weight_slice(weight, true));
    return PathAdj{pred ? &*pred : &out, column};
  }
  const ExactPred* exact = exact_pred.get();
  if (!exact) return not_implemented("exact predecessor order not loaded");
  if (!weight) return PathAdj{&exact->csr, std::nullopt};
  // The exact predecessor rows carry columns in their own slot order, so weight_slice is bypassed.
  // Its unit-weight fallback does not apply here: an unknown name is an error.
  auto it = exact->weights.find(*weight);
  if (it == exact->weights.end()) return attribute_not_converted(*weight);
  return PathAdj{&exact->csr, std::span<const double>(it->second)};
}

Vec<std::uint64_t> CoreGraph::degrees() const {
  Vec<std::uint64_t> deg(n);
  for (std::uint64_t v = 0; v < n; ++v) {
    const auto u = static_cast<std::uint32_t>(v);
    std::uint64_t d = out.offsets[v + 1] - out.offsets[v];
    if (directed) {
      const Csr& in = pred ? *pred : out;
      d += in.offsets[v + 1] - in.offsets[v];
    } else {
      // A self-loop fills one slot but counts twice towards the degree: node 0 with row {0, 1}
      // gets 2 + 1 = 3.
      for (std::uint32_t t : out.neighbors(u)) d += (t == u);
    }
    deg[v] = d;
  }
  return deg;
}

std::uint64_t CoreGraph::number_of_edges() const {
  const std::uint64_t m = out.num_slots();
  if (directed) return m;
  std::uint64_t loops = 0;
  for (std::uint64_t v = 0; v < n; ++v) {
    const auto u = static_cast<std::uint32_t>(v);
    const auto row = out.neighbors(u);
    loops += std::find(row.begin(), row.end(), u) != row.end();
  }
  // An undirected edge fills two slots and a self-loop one, so adding the loops evens the count.
  // Edge 0-1 plus a loop at 0 gives m = 3, loops = 1 and (3 + 1) / 2 = 2 edges.
  return (m + loops) / 2;
}

EdgeOrder CoreGraph::edges_in_order() const {
  EdgeOrder r;
  const std::uint64_t m = out.num_slots();
  r.u.reserve(m);
  r.v.reserve(m);
  if (native) r.id.reserve(m);
  for_each_edge_in_order([&](std::uint32_t u, std::uint32_t t, std::uint64_t s) {
    r.u.push_back(u);
    r.v.push_back(t);
    if (native) r.id.push_back(native->slot_edge[s]);
  });
  return r;
}

// In a directed graph the slot number is the id. In an undirected one both slots of an edge share
// an id, handed out at the lower endpoint: rows {1,2}, {0,2}, {0,1} get ids 0,1, 0,2, 1,2 and a
// count of 3.
EdgeIds CoreGraph::edge_ids() const {
  const std::uint64_t m = out.num_slots();
  EdgeIds result{Vec<std::uint32_t>(m, 0), 0};
  if (directed) {
    for (std::uint64_t s = 0; s < m; ++s) result.ids[s] = static_cast<std::uint32_t>(s);
    result.count = m;
    return result;
  }
  // Partner lists: for every row v, its slots whose target is below v, sorted
  // by target; they receive their ids from the matching slot of the earlier
  // endpoint, which edges_in_order lists.
  Vec<std::uint64_t> partner_start(n + 1, 0);
  for (std::uint64_t v = 0; v < n; ++v) {
    std::uint64_t below = 0;
    for (std::uint32_t t : out.neighbors(static_cast<std::uint32_t>(v))) below += (t < v);
    partner_start[v + 1] = partner_start[v] + below;
  }
  Vec<std::uint64_t> partners(partner_start[n]);
  for (std::uint64_t v = 0; v < n; ++v) {
    std::uint64_t k = partner_start[v];
    const SlotRange r = out.slots(static_cast<std::uint32_t>(v));
    for (std::uint64_t s = r.begin; s < r.end; ++s)
      if (out.targets[s] < v) partners[k++] = s;
    // The loop below visits u in ascending order, so row t is asked for its partners by ascending
    // u; sorting by target makes the next unused partner the slot that points back to u. This
    // relies on symmetric rows.
    std::sort(partners.begin() + partner_start[v], partners.begin() + partner_start[v + 1],
              [&](std::uint64_t a, std::uint64_t b) { return out.targets[a] < out.targets[b]; });
  }
  Vec<std::uint64_t> cursor(partner_start.begin(), partner_start.end() - 1);
  std::uint64_t counter = 0;
  for (std::uint64_t u = 0; u < n; ++u) {
    const SlotRange r = out.slots(static_cast<std::uint32_t>(u));
    for (std::uint64_t s = r.begin; s < r.end; ++s) {
      const std::uint32_t t = out.targets[s];
      // This slot got its id when the row of its lower endpoint t was visited. A self-loop passes
      // this test and takes an id with no partner.
      if (t < u) continue;
      const auto id = static_cast<std::uint32_t>(counter);
      result.ids[s] = id;
      if (t > u) {
        TAMSEL_CHECK(cursor[t] < partner_start[t + 1], "undirected edge without its reverse slot");
        result.ids[partners[cursor[t]++]] = id;
      }
      ++counter;
    }
  }
  result.count = counter;
  return result;
}

namespace {

// The counting transpose; `pred_slot`, when given, receives the out slot of
// every pred slot.
Csr transpose(const Csr& out, Vec<std::uint64_t>* pred_slot) {
  const std::uint64_t n = out.num_rows();
  const std::uint64_t m = out.num_slots();
  Csr pred;
  pred.offsets.assign(n + 1, 0);
  // Counting at t + 1 lets the prefix sum turn counts into row starts: targets 1, 1, 0 over two
  // nodes give 0, 1, 2 and then 0, 1, 3.
  for (std::uint32_t t : out.targets) ++pred.offsets[std::uint64_t(t) + 1];
  for (std::uint64_t i = 0; i < n; ++i) pred.offsets[i + 1] += pred.offsets[i];
  // The write positions advance in a copy because the offsets must remain the row starts.
  Vec<std::uint64_t> cursor(pred.offsets.begin(), pred.offsets.end() - 1);
  pred.targets.resize(m);
  if (pred_slot) pred_slot->resize(m);
  // Scanning u in ascending order leaves each pred row sorted by source, with repeated edges in
  // out slot order.
  for (std::uint64_t u = 0; u < n; ++u) {
    for (std::uint64_t e = out.offsets[u]; e < out.offsets[u + 1]; ++e) {
      const std::uint64_t p = cursor[out.targets[e]]++;
      pred.targets[p] = static_cast<std::uint32_t>(u);
      if (pred_slot) (*pred_slot)[p] = e;
    }
  }
  return pred;
}

}  // namespace

Csr counting_transpose(const Csr& out, Vec<std::uint64_t>& pred_slot) { return transpose(out, &pred_slot); }

// Compares rows as multisets, so repeats matter: {1,1,2} against {1,2,2} fails at the second 2,
// whose count is already zero. Targets index the count array and must be below the row count.
bool same_rows_in_any_order(const Csr& a, const Csr& b) {
  if (a.offsets != b.offsets) return false;
  // Row by row: count a's targets up, b's down; a count that would drop
  // below zero is a target b holds more often. Rows of equal length that
  // never drop below zero leave every count at zero again for the next row.
  Vec<std::uint64_t> count(a.num_rows(), 0);
  for (std::uint64_t v = 0; v < a.num_rows(); ++v) {
    for (std::uint64_t s = a.offsets[v]; s < a.offsets[v + 1]; ++s) ++count[a.targets[s]];
    for (std::uint64_t s = b.offsets[v]; s < b.offsets[v + 1]; ++s)
      if (count[b.targets[s]]-- == 0) return false;
  }
  return true;
}

bool is_transpose_in_any_order(const Csr& out, const Csr& in) {
  if (out.num_rows() != in.num_rows() || out.num_slots() != in.num_slots()) return false;
  return same_rows_in_any_order(transpose(out, nullptr), in);
}

// Takes columns in out slot order, one value per slot. If a name occurs twice, the later column
// replaces the earlier one.
CoreGraph assemble_converted(std::uint64_t n, bool directed, Csr out,
                             Vec<std::pair<std::string, Weights>> columns) {
  CoreGraph g;
  g.n = n;
  g.directed = directed;
  g.out = std::move(out);
  Vec<std::uint64_t> pred_slot;
  if (directed) g.pred = counting_transpose(g.out, pred_slot);
  for (auto& [name, w] : columns) {
    if (directed) {
      Vec<double> pred_values(pred_slot.size());
      // Gathers each value from the out slot its pred slot came from: with pred_slot = {2, 0, 1},
      // pred_values[0] is values[2].
      for (std::size_t p = 0; p < pred_slot.size(); ++p) pred_values[p] = w.values[pred_slot[p]];
      w.pred_values = std::move(pred_values);
    }
    g.weights.insert_or_assign(name, std::move(w));
  }
  return g;
}

}  // namespace tamsel::graph
