// The triangle_counts method of CoreGraph: argument conversion and checks
// with the interpreter lock held, the per-node counts on the worker pool
// without it.
#include "algorithms/cluster/cluster.h"
#include "lib/cluster_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
PyObject* triangle_counts(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = TriangleCountsSig::bind(args, nargs, kwnames);
    auto given = a.to<0>(py::to_opt_u32_list);
    const bool successors_only = a.to<1>(py::to_flag_or, false);
    const auto& g = graph_of(self);
    const auto nodes = py::unwrap(g.sources_or_all(std::move(given)));
    // Directed mode reads the predecessor rows too; otherwise only `out`.
    const graph::Csr* pred = g.directed && !successors_only && g.pred ? &*g.pred : nullptr;
    const auto counts = py::without_gil(
        [&] { return algorithms::cluster::triangle_counts(nodes, g.n, g.out, pred, !g.directed); });
    py::Ref list = py::new_list(static_cast<Py_ssize_t>(counts.size()));
    for (std::size_t i = 0; i < counts.size(); ++i) {
      py::Ref t = py::new_u64(counts[i].t), d = py::new_u64(counts[i].d), db = py::new_u64(counts[i].db);
      py::list_set(list.get(), static_cast<Py_ssize_t>(i), py::tuple_of({t.release(), d.release(), db.release()}));
    }
    return list.release();
  });
}

}  // namespace tamsel::lib
