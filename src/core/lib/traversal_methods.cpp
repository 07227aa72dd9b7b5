// The traversal family's Python methods: BFS levels from one or many sources
// (bfs_lengths, bfs_many), Dijkstra distances from one source
// (dijkstra_lengths), the BFS and DFS edge orders and connected components.
// Arguments are converted and checked with the lock held; the searches run
// without it (bfs_many on the worker pool).
#include <vector>

#include "algorithms/traversal.h"
#include "algorithms/dijkstra.h"
#include "lib/shared_ints.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

using BfsLengthsSig = py::Signature<"CoreGraph", "bfs_lengths($self, source, cutoff)">;
using DijkstraLengthsSig = py::Signature<"CoreGraph", "dijkstra_lengths($self, source, weight=None, cutoff=None)">;
using BfsManySig = py::Signature<"CoreGraph", "bfs_many($self, sources, cutoff)",
    "BFS orders and levels for each source (parallel).">;

namespace traversal = algorithms::traversal;

py::Ref bfs_pair(const traversal::BfsLengths& r) {
  py::Ref order = py::list_of_u32(r.order);
  py::Ref levels = py::list_of_u32(r.levels);
  return py::tuple_of({order.release(), levels.release()});
}

py::Ref dijkstra_pair(const traversal::Lengths& r) {
  py::Ref order = py::list_of_u32(r.order);
  py::Ref dist = py::list_of_f64(r.dist);
  return py::tuple_of({order.release(), dist.release()});
}


TAMSEL_METHOD(method_bfs_lengths) {
  return py::frame([&] {
    auto a = BfsLengthsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const double cutoff = py::to_f64(a[1], "cutoff");
    const std::uint32_t source = checked_position(g, source64);
    auto r = py::without_gil([&] { return traversal::bfs_lengths(g.out, g.n, source, cutoff); });
    return bfs_pair(r).release();
  });
}

TAMSEL_METHOD(method_dijkstra_lengths) {
  return py::frame([&] {
    auto a = DijkstraLengthsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const auto weight = py::to_opt_name(a[1], "weight");
    const auto cutoff = py::to_opt_f64(a[2], "cutoff");
    const std::uint32_t source = checked_position(g, source64);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return traversal::dijkstra_lengths(g.out, g.n, column, source, cutoff); });
    return dijkstra_pair(py::unwrap(std::move(r))).release();
  });
}

TAMSEL_METHOD(method_bfs_many) {
  return py::frame([&] {
    auto a = BfsManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = py::to_u32_list(a[0], "sources");
    const double cutoff = py::to_f64(a[1], "cutoff");
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return traversal::bfs_many(g.out, g.n, sources, cutoff); });
    SharedInts ints(g.n);
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(r.size()));
    for (std::size_t i = 0; i < r.size(); ++i) {
      py::Ref order = ints.list(r[i].order);
      py::Ref levels = ints.list(r[i].levels);
      py::list_set(out.get(), static_cast<Py_ssize_t>(i), py::tuple_of({order.release(), levels.release()}));
      r[i] = {};  // release each native result once it is a Python value
    }
    return out.release();
  });
}

// BFS and DFS edge orders.

// Connected components.

}  // namespace

const PyMethodDef row_bfs_lengths = BfsLengthsSig::row<method_bfs_lengths>();
const PyMethodDef row_dijkstra_lengths = DijkstraLengthsSig::row<method_dijkstra_lengths>();
const PyMethodDef row_bfs_many = BfsManySig::row<method_bfs_many>();

}  // namespace tamsel::lib
