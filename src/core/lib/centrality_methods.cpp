// The centrality family's Python methods: node and edge betweenness,
// closeness and harmonic centrality. Arguments are converted and checked with
// the interpreter lock held; the kernels run without it on the worker pool.
#include "algorithms/centrality/centrality.h"
#include "lib/centrality_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

namespace centrality = algorithms::centrality;

}  // namespace

PyObject* betweenness(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BetweennessSig::bind(args, nargs, kwnames);
    const auto weight = a.to<0>(py::to_opt_name);
    const bool endpoints = a.to<1>(py::to_flag_or, false);
    auto given = a.to<2>(py::to_opt_u32_list);
    const auto& g = graph_of(self);
    // The column is a view into the graph, one value per slot of `out`. The kernel can read it
    // without the interpreter lock because the graph's rows and columns do not change after
    // building.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    // The order within these rows does not matter here, so the rows as built will do and G._pred's
    // order need not be loaded.
    const graph::Csr& rev = g.reverse_rows();
    // Only native data is touched while the lock is released; the result list is a Python object
    // and is made after the lock is held again.
    const Vec<double> raw = py::without_gil(
        [&] { return algorithms::centrality::betweenness(g.out, rev, column, endpoints, sources); });
    return py::list_of_f64(raw).release();
  });
}

PyObject* edge_betweenness(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = EdgeBetweennessSig::bind(args, nargs, kwnames);
    const auto weight = a.to<0>(py::to_opt_name);
    auto given = a.to<1>(py::to_opt_u32_list);
    const auto& g = graph_of(self);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    const Vec<double> raw = py::without_gil([&] {
      // Numbering the edges takes time linear in m plus sorts, so it is done without the lock too.
      // The two slots of an undirected edge share one id, which lets the kernel add both
      // directions into one of `count` values.
      const graph::EdgeIds ids = g.edge_ids();
      return centrality::edge_betweenness(g.out, column, ids.ids, ids.count, sources);
    });
    return py::list_of_f64(raw).release();
  });
}

PyObject* closeness(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = ClosenessSig::bind(args, nargs, kwnames);
    const auto distance = a.to<0>(py::to_opt_name);
    const bool wf_improved = a.to<1>(py::to_flag_or, true);
    auto given = a.to<2>(py::to_opt_u32_list);
    const auto& g = graph_of(self);
    // Backwards in NetworkX order where the distance column needs it (a
    // directed converted graph: G._pred's order); hop counts do not depend on
    // the order of a row, so the unweighted searches use the rows as built.
    const graph::PathAdj rows =
        distance ? py::unwrap(g.path_adj(distance, true)) : graph::PathAdj{&g.reverse_rows(), std::nullopt};
    // Checked after the rows are chosen, so a problem with the distance column is reported before
    // a source position at or beyond n. No sources means every node; an empty list stays empty.
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    auto values =
        py::without_gil([&] { return centrality::closeness(*rows.csr, g.n, rows.weights, wf_improved, sources); });
    // The kernel returns a Result, which is unwrapped only here, with the lock held, because
    // raising a Python exception needs it.
    return py::list_of_f64(py::unwrap(std::move(values))).release();
  });
}

PyObject* harmonic(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = HarmonicSig::bind(args, nargs, kwnames);
    auto given = a.to<0>(py::to_u32_list);
    const Vec<std::uint8_t> in_nbunch = a.to<1>(py::to_flag_list);
    const auto weight = a.to<2>(py::to_opt_name);
    const auto& g = graph_of(self);
    // `sources` is a required list, so this call only checks its positions against n and never
    // fills in all nodes.
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    // The flags are per node position, not per source: with n = 4 and two sources the list still
    // needs four entries.
    if (in_nbunch.size() != g.n) py::raise(PyExc_ValueError, "in_nbunch must have one value per node");
    // Aligned with `out`, the rows this kernel walks; a column for the reverse rows would pair
    // weights with the wrong edges on a directed graph.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return centrality::harmonic(g.out, g.n, column, sources, in_nbunch); });
    const centrality::HarmonicSums& sums = py::unwrap(std::move(r));
    py::Ref values = py::list_of_f64(sums.sums);
    // The mask covers all n positions whatever the number of sources, so it is sized by n and not
    // by `sources`.
    py::Ref mask = py::new_list(static_cast<Py_ssize_t>(g.n));
    for (std::uint64_t i = 0; i < g.n; ++i)
      py::list_set(mask.get(), static_cast<Py_ssize_t>(i), py::new_bool(sums.mask[i]));
    return py::tuple_of({values.release(), mask.release()}).release();
  });
}

}  // namespace tamsel::lib
