// The traversal family's Python methods: BFS levels from one or many sources
// (bfs_lengths, bfs_many), Dijkstra distances from one source
// (dijkstra_lengths), the BFS and DFS edge orders (bfs_edges, dfs_forward)
// and connected components.
// Arguments are converted and checked with the lock held; the searches run
// without it (bfs_many on the worker pool).

#include "algorithms/traversal/traversal.h"
#include "algorithms/traversal/dijkstra.h"
#include "lib/component_lists.h"
#include "lib/shared_ints.h"
#include "lib/traversal_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

namespace traversal = algorithms::traversal;

// Each list has its own Ref until both exist, so a failure while making the second still frees the
// first. Only then do the releases pass ownership to the tuple.
py::Ref dijkstra_pair(const traversal::DijkstraLengths& r) {
  py::Ref order = py::list_of_u32(r.order);
  py::Ref dist = py::list_of_f64(r.dist);
  return py::tuple_of({order.release(), dist.release()});
}

}  // namespace

PyObject* bfs_lengths(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BfsLengthsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const double cutoff = a.to<1>(py::to_f64);
    // The position stays 64 bits wide until it has been checked against the graph. A plain cast
    // would wrap 4294967296 to node 0 and search from the wrong source. The cutoff is converted
    // before this, so a cutoff of the wrong type is reported ahead of a bad position.
    const std::uint32_t source = checked_position(g, source64);
    auto r = py::without_gil([&] { return traversal::bfs_lengths(g.out, g.n, source, cutoff); });
    return py::pair_of_u32_lists(r.order, r.levels).release();
  });
}

PyObject* dijkstra_lengths(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DijkstraLengthsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const auto weight = a.to<1>(py::to_opt_name);
    const auto cutoff = a.to<2>(py::to_opt_f64);
    const std::uint32_t source = checked_position(g, source64);
    // A bad source is reported before a bad weight, since the position is checked first.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return traversal::dijkstra_lengths(g.out, g.n, column, source, cutoff); });
    // The search returns its error as a value, and it is raised here, after the lock has been
    // taken back.
    return dijkstra_pair(py::unwrap(std::move(r))).release();
  });
}

PyObject* bfs_many(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BfsManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = a.to<0>(py::to_u32_list);
    const double cutoff = a.to<1>(py::to_f64);
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return traversal::bfs_many(g.out, g.n, sources, cutoff); });
    // The member pointers pick the two fields to read from each source's result, so the Python
    // lists are built here with the lock held and not on the workers.
    return list_of_list_pairs(g.n, r, &traversal::BfsLengths::order, &traversal::BfsLengths::levels).release();
  });
}

// BFS and DFS edge orders.

PyObject* bfs_edges(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BfsEdgesSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const std::int64_t depth_limit = a.to<1>(py::to_i64);
    const bool reverse = a.to<2>(py::to_flag_or, false);
    const std::uint32_t source = checked_position(g, source64);
    // On an undirected graph reverse=True has no effect, as the condition gives false; on a
    // directed one it selects the reversed rows. The reference binds to what csr points at, not to
    // the temporary holding the pointer, so those rows must outlive this statement and stay in
    // place during the search.
    const graph::Csr& rows = *py::unwrap(g.path_adj(std::nullopt, reverse && g.directed)).csr;
    auto r = py::without_gil([&] { return traversal::bfs_edges(rows, g.n, source, depth_limit); });
    return py::pair_of_u32_lists(r.parents, r.children).release();
  });
}

PyObject* dfs_forward(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DfsForwardSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto starts_arg = a.to<0>(py::to_opt_u32_list);
    const std::int64_t depth_limit = a.to<1>(py::to_i64);
    // None is accepted for the starts and stands for all nodes; the list is settled here so that
    // the search always gets explicit starts.
    const auto starts = py::unwrap(g.sources_or_all(std::move(starts_arg)));
    auto r = py::without_gil([&] { return traversal::dfs_forward(g.out, g.n, starts, depth_limit); });
    return py::pair_of_u32_lists(r.parents, r.children).release();
  });
}

// Connected components.

PyObject* connected_components(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    // The second argument is null, so the search is given no rows besides g.out.
    auto r = py::without_gil([&] { return traversal::connected_components(g.out, nullptr, g.n); });
    return component_lists(r).release();
  });
}

}  // namespace tamsel::lib
