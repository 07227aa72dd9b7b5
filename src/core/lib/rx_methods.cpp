// The Python side of the rustworkx-order graph: the module function build_rx
// (keeps the lock for the whole call) and the methods rx_scc, rx_toposort
// and rx_dijkstra (arguments checked with the lock held, the searches run
// without it).
#include <string>

#include "lib/component_lists.h"
#include "lib/rx_methods.h"
#include "lib/objects.h"
#include "rx/rx.h"

namespace tamsel::lib {
PyObject* build_rx(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  // Conversion, building and wrapping share one frame, so an error at any stage leaves no
  // half-made Python object behind.
  return py::frame([&] {
    auto a = BuildRxSig::bind(args, nargs, kwnames);
    const std::uint64_t n = a.to<0>(py::to_count);
    const bool directed = a.to<1>(py::to_flag);
    const auto src = a.to<2>(py::to_u32_list);
    const auto dst = a.to<3>(py::to_u32_list);
    const auto costs = a.to<4>(py::to_opt_f64_list);
    std::optional<std::span<const double>> cost_span;
    // The span only views costs, which must stay alive until build_rx returns. Without costs the
    // optional stays empty, which differs from a span of length 0.
    if (costs) cost_span = std::span<const double>(*costs);
    graph::CoreGraph g = py::unwrap(rx::build_rx(n, directed, src, dst, cost_span));
    return wrap_graph(std::move(g)).release();
  });
}

PyObject* rx_scc(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    // reverse_rows() is called inside the lambda, so any work it does also happens without the
    // lock.
    auto r = py::without_gil([&] { return rx::rx_scc(g.out, g.reverse_rows(), g.n); });
    return component_lists(r).release();
  });
}

PyObject* rx_toposort(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return rx::rx_toposort(g.out, g.reverse_rows(), g.n); });
    // An empty result stands for a cycle and becomes None. An empty graph is a different case, as
    // it has an order with no entries.
    return r ? py::list_of_u32(*r).release() : py::none().release();
  });
}

PyObject* rx_dijkstra(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = RxDijkstraSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const auto goal = a.to<1>(py::to_opt_position);
    const std::uint32_t source = checked_position(g, source64);
    const auto costs = py::unwrap(g.weight_slice(std::string(rx::COST_COLUMN), false));
    // weight_slice can succeed and still hold no column, which unwrap does not report. This has to
    // be ruled out before *costs is read below.
    TAMSEL_CHECK(costs.has_value(), "rx_dijkstra: no cost column");
    auto r = py::without_gil([&] { return rx::rx_dijkstra(g.out, g.n, *costs, source, goal); });
    // A bad cost met during the search arrives as an error value and is raised here, with the lock
    // held again.
    return py::list_of_f64(py::unwrap(std::move(r))).release();
  });
}

}  // namespace tamsel::lib
