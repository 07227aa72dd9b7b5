// The Python side of the rustworkx-order graph: the module function build_rx
// (keeps the lock for the whole call) and the methods rx_scc, rx_toposort
// and rx_dijkstra (arguments checked with the lock held, the searches run
// without it).
#include <string>

#include "lib/component_lists.h"
#include "lib/methods.h"
#include "rx/rx.h"

namespace tamsel::lib {
namespace {

using BuildRxSig = py::Signature<"", "build_rx(n, directed, src, dst, costs=None)",
    "Build from compact node positions. `src`/`dst` are edges in insertion\n"
    "order; `costs`, if given, has one value per edge.">;
using RxSccSig =
    py::Signature<"CoreGraph", "rx_scc($self)", "rustworkx's strongly connected components (petgraph Kosaraju order).">;
using RxToposortSig =
    py::Signature<"CoreGraph", "rx_toposort($self)", "rustworkx's topological order, or `None` on a cycle.">;
using RxDijkstraSig = py::Signature<"CoreGraph", "rx_dijkstra($self, source, goal=None)",
    "rustworkx Dijkstra lengths from `source` (NaN = unreached). Raises\n"
    "ValueError, as rustworkx does, on a NaN or negative cost it reaches.">;

TAMSEL_FUNCTION(fn_build_rx) {
  return py::frame([&] {
    auto a = BuildRxSig::bind(args, nargs, kwnames);
    const std::uint64_t n = py::to_position(a[0], "n");
    const bool directed = py::to_flag(a[1], "directed");
    const auto src = py::to_u32_list(a[2], "src");
    const auto dst = py::to_u32_list(a[3], "dst");
    const auto costs = py::to_opt_f64_list(a[4], "costs");
    std::optional<std::span<const double>> cost_span;
    if (costs) cost_span = std::span<const double>(*costs);
    graph::CoreGraph g = py::unwrap(rx::build_rx(n, directed, src, dst, cost_span));
    return wrap_graph(std::move(g)).release();
  });
}

TAMSEL_METHOD_NOARGS(method_rx_scc) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return rx::rx_scc(g.out, g.reverse_rows(), g.n); });
    return component_lists(r).release();
  });
}

TAMSEL_METHOD_NOARGS(method_rx_toposort) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return rx::rx_toposort(g.out, g.reverse_rows(), g.n); });
    return r ? py::list_of_u32(*r).release() : py::none().release();
  });
}

TAMSEL_METHOD(method_rx_dijkstra) {
  return py::frame([&] {
    auto a = RxDijkstraSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    std::optional<std::uint64_t> goal;
    if (a[1] && a[1] != Py_None) goal = py::to_position(a[1], "goal");
    const std::uint32_t source = checked_position(g, source64);
    const auto costs = py::unwrap(g.weight_slice(std::string(rx::COST_COLUMN), false));
    TAMSEL_CHECK(costs.has_value(), "rx_dijkstra: no cost column");
    auto r = py::without_gil([&] { return rx::rx_dijkstra(g.out, g.n, *costs, source, goal); });
    return py::list_of_f64(py::unwrap(std::move(r))).release();
  });
}

}  // namespace

const PyMethodDef row_build_rx = BuildRxSig::row<fn_build_rx>();
const PyMethodDef row_rx_scc = RxSccSig::row<method_rx_scc>();
const PyMethodDef row_rx_toposort = RxToposortSig::row<method_rx_toposort>();
const PyMethodDef row_rx_dijkstra = RxDijkstraSig::row<method_rx_dijkstra>();

}  // namespace tamsel::lib
