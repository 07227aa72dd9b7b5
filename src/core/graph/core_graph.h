// The graph value every algorithm reads: compressed rows, converted weight
// columns, the on-demand exact predecessor order, native edges, and the
// helpers through which algorithms read a graph. A CoreGraph never changes
// after its builder returns, apart from its two set-once caches. Pure C++:
// no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "support/set_once.h"
#include "support/alloc.h"
#include "support/check.h"
#include "support/result.h"
#include "support/string_map.h"

namespace tamsel::graph {

// The position value marking "no parent" in parent lists.
inline constexpr std::uint32_t NO_PARENT = 0xFFFFFFFFu;

// The node-count limit (2^32 - 2) of build_graph and build_native_arrays:
// every position then lies below NO_PARENT. build_native numbers nodes as it
// reads them and refuses a new node only once its position would exceed this
// value, so it holds one node more (positions 0..MAX_NODES).
inline constexpr std::uint64_t MAX_NODES = 4294967294ull;

// A half-open slot range [begin, end) of one row.
struct SlotRange {
  std::uint64_t begin;
  std::uint64_t end;
};

// Compressed sparse rows: row u is targets[offsets[u] .. offsets[u+1]).
struct Csr {
  Vec<std::uint64_t> offsets;  // n+1 row starts, first 0, last the slot count
  Vec<std::uint32_t> targets;  // node position of each slot

  // v must be below n (callers check positions first).
  SlotRange slots(std::uint32_t v) const { return {offsets[v], offsets[v + 1]}; }
  std::span<const std::uint32_t> neighbors(std::uint32_t v) const {
    return {targets.data() + offsets[v], static_cast<std::size_t>(offsets[v + 1] - offsets[v])};
  }
  std::uint64_t num_slots() const { return targets.size(); }
  std::uint64_t num_rows() const { return offsets.empty() ? 0 : offsets.size() - 1; }
};

// What the values of one edge attribute were before their conversion to f64.
struct WeightFlags {
  bool all_int = true;      // no value was a float
  bool has_hidden = false;  // some value was None (stored as NaN)
  bool any_int = false;     // some value was an int or bool (native: or absent)
};

// One converted edge attribute.
struct Weights {
  Vec<double> values;                      // one per slot of `out`
  std::optional<Vec<double>> pred_values;  // one per slot of `pred` (directed only)
  WeightFlags flags;
};

// Predecessor rows in the order of NetworkX's G._pred.
struct ExactPred {
  Csr csr;
  StringMap<Vec<double>> weights;  // one value per slot of `csr`
};

// Kinds of an EdgeAttr value.
enum class ValueKind : std::uint8_t { Absent = 0, Int = 1, Float = 2, None = 3, Bool = 4 };

struct EdgeAttr {
  std::string name;
  Vec<double> values;         // one per edge id
  Vec<std::uint8_t> kinds;    // one ValueKind per edge id
};

// The edges of a natively built graph, in insertion order.
struct NativeEdges {
  Vec<std::uint32_t> src;
  Vec<std::uint32_t> dst;
  Vec<EdgeAttr> attrs;      // in order of first appearance
  Vec<std::uint32_t> slot_edge;     // edge id of every slot of `out`
};

// The rows to walk and the weight column aligned with them.
struct PathAdj {
  const Csr* csr;
  std::optional<std::span<const double>> weights;
};

// The edges of a graph in `G.edges` order as parallel lists: `u[i]`, `v[i]`
// and, for a natively built graph, the native edge id `id[i]` (empty
// otherwise).
struct EdgeOrder {
  Vec<std::uint32_t> u;
  Vec<std::uint32_t> v;
  Vec<std::uint32_t> id;
};

// Edge id of every slot of `out`, and the edge count.
struct EdgeIds {
  Vec<std::uint32_t> ids;
  std::uint64_t count;
};

struct CoreGraph {
  Csr out;                       // successor rows (every neighbour when undirected)
  std::optional<Csr> pred;       // predecessor rows, present exactly when directed
  std::uint64_t n = 0;           // node count
  SetOnce<ExactPred> exact_pred; // G._pred order, once loaded
  StringMap<Weights> weights;    // converted attributes by name
  std::optional<NativeEdges> native;
  SetOnce<Vec<double>> unit_weights;  // m values 1.0, made on first need
  bool directed = false;
  bool pred_exact = false;       // `pred` rows already in the caller's order

  // All positions 0..n-1 when `sources` is absent; else `sources` unchanged
  // after checking every entry against n (IndexError on the first one at or
  // beyond n).
  Result<Vec<std::uint32_t>> sources_or_all(std::optional<Vec<std::uint32_t>> sources) const;

  // The weight column `name`, aligned with the reverse rows when `pred_side`
  // (pred of a directed graph, out of an undirected one). Absent name: no
  // column. Unknown name: the unit column on native graphs, else
  // NotImplementedError "edge attribute {:?} was not converted".
  Result<std::optional<std::span<const double>>> weight_slice(const std::optional<std::string>& name,
                                                              bool pred_side) const;

  // Rows and aligned weights for a forward or reverse walk in NetworkX order.
  Result<PathAdj> path_adj(const std::optional<std::string>& weight, bool reverse) const;

  // NetworkX degrees in slots: self-loops count twice; directed = in + out.
  Vec<std::uint64_t> degrees() const;

  // The rows of a backward walk whose row order does not matter: `pred` (as
  // built, ascending by source) of a directed graph, `out` of an undirected
  // one. Walks in NetworkX's predecessor order read path_adj instead.
  const Csr& reverse_rows() const { return pred ? *pred : out; }

  // The edges in `G.edges` order: nodes in position order, each row in slot
  // order, an undirected edge once, from its endpoint listed first (the
  // slot whose target is not below its row).
  EdgeOrder edges_in_order() const;

  // visit(u, v, slot) for every edge in `G.edges` order: rows ascending, each
  // row in slot order, an undirected edge from its lower endpoint only.
  template <class Visit>
  void for_each_edge_in_order(Visit&& visit) const {
    for (std::uint64_t u = 0; u < n; ++u) {
      const SlotRange slots = out.slots(static_cast<std::uint32_t>(u));
      for (std::uint64_t s = slots.begin; s < slots.end; ++s) {
        const std::uint32_t t = out.targets[s];
        if (!directed && t < u) continue;
        visit(static_cast<std::uint32_t>(u), t, s);
      }
    }
  }

  // Edge ids numbered in the order of edges_in_order (one id per undirected
  // edge, shared by its two slots). Linear in m plus the partner sorts.
  EdgeIds edge_ids() const;

  // G.number_of_edges(): slots when directed; (m + nodes with a self-loop) / 2
  // when undirected.
  std::uint64_t number_of_edges() const;

  // Whether the graph can be walked backwards in the caller's order.
  bool has_exact_pred() const { return !directed || pred_exact || exact_pred.get() != nullptr; }
};

// The name rendered as a quoted, escaped string (as Rust's {:?} renders a str).
std::string quoted_name(std::string_view utf8);

// NotImplementedError "edge attribute {:?} was not converted".
ErrorValue attribute_not_converted(std::string_view name);

// The transpose of `out` by counting: rows ascending by source. `pred_slot`
// receives, for every pred slot, the out slot of the same edge.
Csr counting_transpose(const Csr& out, Vec<std::uint64_t>& pred_slot);

// Whether every row of `b` holds the targets of the same row of `a`, each as
// often, in any order. Both over the same n rows with targets below n.
// Linear in n + m.
bool same_rows_in_any_order(const Csr& a, const Csr& b);

// Whether the rows of `in` are the transpose of `out` in any order: row v of
// `in` holds u once for every slot u -> v of `out`. An undirected graph's
// rows are symmetric exactly when they are their own transpose. Targets below
// n; linear in n + m.
bool is_transpose_in_any_order(const Csr& out, const Csr& in);

// A converted graph of `n` nodes from its successor rows and its weight
// columns (each `values` one per slot of `out`, `pred_values` unset): a
// directed graph gets its predecessor rows by the counting transpose and
// every column its values aligned with them.
CoreGraph assemble_converted(std::uint64_t n, bool directed, Csr out,
                             Vec<std::pair<std::string, Weights>> columns);

}  // namespace tamsel::graph
