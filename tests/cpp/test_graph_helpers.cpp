// The shared graph helpers that Python reaches only through later methods:
// edge ids, source lists, weight columns, reverse walks and the quoted names
// of error messages. Exits non-zero on a mismatch.
#include <cstdio>
#include <string>
#include <vector>

#include "graph/core_graph.h"
#include "kernel_check.h"

namespace {

using tamsel::graph::CoreGraph;
using tamsel::graph::Csr;

using kernel_check::expect;
using kernel_check::rows;

// Builds small graphs by hand and checks the helpers' results against values worked out from their
// rows. Each group calls expect, which counts a failure and carries on, so one run can report
// several, and main turns the count into the exit status. The builder fills out first because the
// predecessor rows of a directed graph are transposed from it; an undirected graph must list each
// edge in both end rows itself.
CoreGraph graph(const std::vector<std::vector<std::uint32_t>>& r, bool directed) {
  CoreGraph g;
  g.out = rows(r);
  g.n = r.size();
  g.directed = directed;
  if (directed) {
    tamsel::Vec<std::uint64_t> pred_slot;
    g.pred = tamsel::graph::counting_transpose(g.out, pred_slot);
  }
  return g;
}

std::string message(const tamsel::ErrorValue& e) { return e.message; }

void edge_ids() {
  const CoreGraph path = graph({{1}, {0, 2}, {1}}, false);
  const auto ids = path.edge_ids();
  // The slots are 0-1, 1-0, 1-2 and 2-1, so both directions of an edge share one id.
  expect(std::vector<std::uint32_t>(ids.ids.begin(), ids.ids.end()) == std::vector<std::uint32_t>{0, 0, 1, 1},
         "edge ids of the path 0-1-2");
  expect(ids.count == 2, "edge count of the path");
  // Row 1 lists 2 before 0: ids follow edges_in_order (0-1 first, then 1-2).
  const CoreGraph loop = graph({{0, 1}, {1, 2, 0}, {1}}, false);
  const auto l = loop.edge_ids();
  // In slot order, 0-0, 0-1, 1-1 and 1-2 take ids 0 to 3 as they are first met; then 1-0 reuses 1
  // and 2-1 reuses 3.
  expect(std::vector<std::uint32_t>(l.ids.begin(), l.ids.end()) == std::vector<std::uint32_t>{0, 1, 2, 3, 1, 3},
         "edge ids with self-loops and a row out of order");
  expect(l.count == 4, "self-loops take one id each");
  const CoreGraph di = graph({{1, 2}, {0}, {}}, true);
  const auto d = di.edge_ids();
  // 0->1 and 1->0 are separate edges here, so three slots give three ids.
  expect(d.count == 3 && d.ids[2] == 2, "directed edge ids are slot indices");
}

void sources() {
  const CoreGraph g = graph({{}, {}, {}}, false);
  expect(g.sources_or_all(std::nullopt).value() == tamsel::Vec<std::uint32_t>{0, 1, 2}, "all sources");
  // An empty list means no sources, unlike an absent one, which means all nodes.
  expect(g.sources_or_all(tamsel::Vec<std::uint32_t>{}).value().empty(), "empty source list");
  expect(g.sources_or_all(tamsel::Vec<std::uint32_t>{2, 2, 0}).value() == tamsel::Vec<std::uint32_t>{2, 2, 0},
         "order and duplicates kept");
  // With three nodes, 3 is the smallest invalid index, so this tests the exact bound.
  auto bad = g.sources_or_all(tamsel::Vec<std::uint32_t>{0, 3});
  expect(!bad.ok() && bad.error().kind == tamsel::ErrorKind::Index &&
             message(bad.error()) == "node index out of range",
         "out-of-range source");
}

void weights() {
  CoreGraph g = graph({{1}, {}}, true);
  tamsel::graph::Weights w;
  w.values = {2.5};
  // Differs from the out value on purpose of the check: reading the wrong column would give 2.5
  // instead of 7.0.
  w.pred_values = tamsel::Vec<double>{7.0};
  g.weights.emplace("w", std::move(w));
  expect(!g.weight_slice(std::nullopt, false).value().has_value(), "no name, no column");
  expect((*g.weight_slice("w", false).value())[0] == 2.5, "out column");
  expect((*g.weight_slice("w", true).value())[0] == 7.0, "pred column of a directed graph");
  auto missing = g.weight_slice("q\"x", false);
  expect(!missing.ok() && missing.error().kind == tamsel::ErrorKind::NotImplemented &&
             message(missing.error()) == "edge attribute \"q\\\"x\" was not converted",
         "unknown name on a converted graph");
  // Must run before the first offer below, as the cell cannot be emptied again through offer.
  auto rev = g.path_adj(std::nullopt, true);
  expect(!rev.ok() && message(rev.error()) == "exact predecessor order not loaded",
         "reverse walk needs the order");
  tamsel::graph::ExactPred exact{rows({{}, {0}}), {}};
  expect(g.exact_pred.offer(std::move(exact)), "first offer taken");
  expect(!g.exact_pred.offer(tamsel::graph::ExactPred{rows({{}, {}}), {}}), "later offer discarded");
  auto walk = g.path_adj(std::nullopt, true);
  // Comparing addresses shows that the walk refers to the stored rows and does not copy them.
  expect(walk.ok() && walk->csr == &g.exact_pred.get()->csr && !walk->weights,
         "reverse walk over the exact order");
  // Column w exists in both directions, yet the named reverse walk must return an error, not fall
  // back to weights of 1.0.
  auto unweighted = g.path_adj("w", true);
  expect(!unweighted.ok(), "no unit weights on the exact-order branch");

  CoreGraph native = graph({{1}, {0}}, false);
  // With native set, an unknown name yields a column of ones instead of the error above. The
  // single edge fills two slots, hence size 2.
  native.native.emplace();
  auto unit = native.weight_slice("any", false);
  expect(unit.ok() && unit->has_value() && (*unit)->size() == 2 && (**unit)[0] == 1.0,
         "unit column of a native graph");
  auto again = native.weight_slice("other", true);
  // Another name and the other direction still return the same storage.
  expect(again.ok() && (*again)->data() == (*unit)->data(), "unit column made once");
}

void quoted() {
  using tamsel::graph::quoted_name;
  expect(quoted_name("w") == "\"w\"", "plain name");
  expect(quoted_name("a\\b\t\r\n") == "\"a\\\\b\\t\\r\\n\"", "escapes");
  // The explicit length keeps the embedded NUL, which would otherwise end the string after x.
  expect(quoted_name(std::string("x\0y", 3)) == "\"x\\0y\"", "NUL");
  expect(quoted_name("it's \xc3\xa9") == "\"it's \xc3\xa9\"", "quote and printable letters kept");
  expect(quoted_name("\x01\xe2\x80\x8b") == "\"\\u{1}\\u{200b}\"", "control and format characters");
  // The letter e stays as it is and only the mark after it is escaped, so the decision is made per
  // code point.
  expect(quoted_name("e\xcc\x81") == "\"e\\u{301}\"", "combining mark");
  expect(quoted_name("a b\xc2\xa0") == "\"a b\\u{a0}\"", "only the ASCII space is printable");
}

void degrees() {
  // Node 0 gets 2 from its loop and 1 from the edge to node 1.
  expect(graph({{0, 1}, {0}}, false).degrees() == tamsel::Vec<std::uint64_t>{3, 1},
         "undirected self-loop counts twice");
  // The edges are 0->1 and 1->1: node 1 has one outgoing and two incoming, giving 3.
  expect(graph({{1}, {1}}, true).degrees() == tamsel::Vec<std::uint64_t>{1, 3}, "directed in + out");
  expect(graph({{0, 0}}, false).number_of_edges() == 1, "two loop slots on one node count once");
}

}  // namespace

int main() {
  edge_ids();
  sources();
  weights();
  quoted();
  degrees();
  return kernel_check::finish();
}
