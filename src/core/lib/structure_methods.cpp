// The structure methods of CoreGraph: core numbers, the bipartiteness test,
// greedy colouring, label propagation and Kruskal's forest. Arguments and
// checks with the interpreter lock held, the computation without it.
#include "algorithms/structure/structure.h"
#include "lib/structure_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

namespace structure = algorithms::structure;

}  // namespace

// An empty result is not an error here: it becomes Python's None, while a present one is copied
// into a new list.
PyObject* core_number(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto cores = py::without_gil([&] { return structure::core_number(g); });
    if (!cores) return py::none().release();
    return py::list_of_u32(*cores).release();
  });
}

PyObject* is_bipartite(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    // The answer leaves the lambda as a plain C++ value, and the Python bool is made from it only
    // once the lock is held again.
    return py::new_bool(py::without_gil([&] { return structure::is_bipartite(g); })).release();
  });
}

PyObject* greedy_color(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    // The degrees are computed before the lock is released and live in this frame, so the
    // reference the search gets stays valid until it returns.
    const Vec<std::uint64_t> degrees = g.degrees();
    auto r = py::without_gil([&] { return structure::greedy_color(g.out, degrees); });
    return py::pair_of_u32_lists(r.order, r.colors).release();
  });
}

PyObject* label_propagation(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = LabelPropagationSig::bind(args, nargs, kwnames);
    auto order = a.to<0>(py::to_u32_list);
    const auto& g = graph_of(self);
    // The list is moved through the check and replaced by its result, so the search below sees
    // only the checked order.
    order = py::unwrap(g.sources_or_all(std::move(order)));
    // The unwrap stands outside without_gil because a failed result becomes a Python exception,
    // which may only be set with the lock held.
    auto labels = py::unwrap(py::without_gil([&] { return structure::label_propagation(g.out, order); }));
    return py::list_of_u32(labels).release();
  });
}

PyObject* kruskal(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = KruskalSig::bind(args, nargs, kwnames);
    const auto weight = a.to<0>(py::to_opt_name);
    const bool maximum = a.to<1>(py::to_flag_or, false);
    const auto& g = graph_of(self);
    // The weight column is looked up first, so a failure here is raised before the lock is given
    // up.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto forest = py::unwrap(py::without_gil([&] { return structure::kruskal(g, column, maximum); }));
    return py::pair_of_u32_lists(forest.us, forest.vs).release();
  });
}

}  // namespace tamsel::lib
