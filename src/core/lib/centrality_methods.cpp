// The centrality family's Python methods: node and edge betweenness,
// closeness and harmonic centrality. Arguments are converted and checked with
// the interpreter lock held; the kernels run without it on the worker pool.
#include "algorithms/centrality.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

namespace centrality = algorithms::centrality;

using BetweennessSig = py::Signature<"CoreGraph", "betweenness($self, weight=None, endpoints=False, sources=None)">;
using EdgeBetweennessSig = py::Signature<"CoreGraph", "edge_betweenness($self, weight=None, sources=None)",
    "Unscaled edge betweenness, one value per edge in `edges_in_order`.">;
using ClosenessSig = py::Signature<"CoreGraph", "closeness($self, distance=None, wf_improved=True, sources=None)">;
using HarmonicSig = py::Signature<"CoreGraph", "harmonic($self, sources, in_nbunch, weight=None)",
    "Harmonic centrality sums (see `centrality::harmonic`).">;

TAMSEL_METHOD(method_betweenness) {
  return py::frame([&] {
    auto a = BetweennessSig::bind(args, nargs, kwnames);
    const auto weight = py::to_opt_name(a[0], "weight");
    const bool endpoints = py::to_flag_or(a[1], "endpoints", false);
    auto given = py::to_opt_u32_list(a[2], "sources");
    const auto& g = graph_of(self);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    const graph::Csr& rev = g.reverse_rows();
    const Vec<double> raw = py::without_gil(
        [&] { return algorithms::centrality::betweenness(g.out, rev, column, endpoints, sources); });
    return py::list_of_f64(raw).release();
  });
}

TAMSEL_METHOD(method_edge_betweenness) {
  return py::frame([&] {
    auto a = EdgeBetweennessSig::bind(args, nargs, kwnames);
    const auto weight = py::to_opt_name(a[0], "weight");
    auto given = py::to_opt_u32_list(a[1], "sources");
    const auto& g = graph_of(self);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    const Vec<double> raw = py::without_gil([&] {
      const graph::EdgeIds ids = g.edge_ids();
      return centrality::edge_betweenness(g.out, column, ids.ids, ids.count, sources);
    });
    return py::list_of_f64(raw).release();
  });
}

TAMSEL_METHOD(method_closeness) {
  return py::frame([&] {
    auto a = ClosenessSig::bind(args, nargs, kwnames);
    const auto distance = py::to_opt_name(a[0], "distance");
    const bool wf_improved = py::to_flag_or(a[1], "wf_improved", true);
    auto given = py::to_opt_u32_list(a[2], "sources");
    const auto& g = graph_of(self);
    // Backwards in NetworkX order where the distance column needs it (a
    // directed converted graph: G._pred's order); hop counts do not depend on
    // the order of a row, so the unweighted searches use the rows as built.
    const graph::PathAdj rows = distance ? py::unwrap(g.path_adj(distance, true))
                                         : graph::PathAdj{&g.reverse_rows(), std::nullopt};
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    auto values = py::without_gil(
        [&] { return centrality::closeness(*rows.csr, g.n, rows.weights, wf_improved, sources); });
    return py::list_of_f64(py::unwrap(std::move(values))).release();
  });
}

TAMSEL_METHOD(method_harmonic) {
  return py::frame([&] {
    auto a = HarmonicSig::bind(args, nargs, kwnames);
    auto given = py::to_u32_list(a[0], "sources");
    const Vec<std::uint8_t> in_nbunch = py::to_flag_list(a[1], "in_nbunch");
    const auto weight = py::to_opt_name(a[2], "weight");
    const auto& g = graph_of(self);
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    if (in_nbunch.size() != g.n) py::raise(PyExc_ValueError, "in_nbunch must have one value per node");
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return centrality::harmonic(g.out, g.n, column, sources, in_nbunch); });
    const centrality::HarmonicSums& sums = py::unwrap(std::move(r));
    py::Ref values = py::list_of_f64(sums.sums);
    py::Ref mask = py::new_list(static_cast<Py_ssize_t>(g.n));
    for (std::uint64_t i = 0; i < g.n; ++i) py::list_set(mask.get(), static_cast<Py_ssize_t>(i), py::new_bool(sums.mask[i]));
    return py::tuple_of({values.release(), mask.release()}).release();
  });
}

}  // namespace

const PyMethodDef row_betweenness = BetweennessSig::row<method_betweenness>();
const PyMethodDef row_edge_betweenness = EdgeBetweennessSig::row<method_edge_betweenness>();
const PyMethodDef row_closeness = ClosenessSig::row<method_closeness>();
const PyMethodDef row_harmonic = HarmonicSig::row<method_harmonic>();

}  // namespace tamsel::lib
