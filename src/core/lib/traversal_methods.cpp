// The traversal family's Python methods: BFS levels from one or many sources
// (bfs_lengths, bfs_many), Dijkstra distances from one source
// (dijkstra_lengths), the BFS and DFS edge orders (bfs_edges, dfs_forward)
// and connected components.
// Arguments are converted and checked with the lock held; the searches run
// without it (bfs_many on the worker pool).

#include "algorithms/traversal.h"
#include "algorithms/dijkstra.h"
#include "lib/component_lists.h"
#include "lib/shared_ints.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

using BfsLengthsSig = py::Signature<"CoreGraph", "bfs_lengths($self, source, cutoff)">;
using DijkstraLengthsSig = py::Signature<"CoreGraph", "dijkstra_lengths($self, source, weight=None, cutoff=None)">;
using BfsManySig = py::Signature<"CoreGraph", "bfs_many($self, sources, cutoff)",
    "BFS orders and levels for each source (parallel).">;
using ConnectedComponentsSig = py::Signature<"CoreGraph", "connected_components($self)">;

namespace traversal = algorithms::traversal;

py::Ref dijkstra_pair(const traversal::DijkstraLengths& r) {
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
    return py::pair_of_u32_lists(r.order, r.levels).release();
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
    return list_of_list_pairs(g.n, r, &traversal::BfsLengths::order, &traversal::BfsLengths::levels).release();
  });
}

// BFS and DFS edge orders.

using BfsEdgesSig = py::Signature<"CoreGraph", "bfs_edges($self, source, depth_limit, reverse=False)",
    "`generic_bfs_edges` tree edges as `(parents, children)`. `reverse`\n"
    "follows in-edges in exact order (directed graphs).">;
using DfsForwardSig = py::Signature<"CoreGraph", "dfs_forward($self, starts, depth_limit)",
    "DFS forward edges from `starts` (all nodes if `None`), with\n"
    "`(start, start)` marking each new start.">;

TAMSEL_METHOD(method_bfs_edges) {
  return py::frame([&] {
    auto a = BfsEdgesSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const std::int64_t depth_limit = py::to_i64(a[1], "depth_limit");
    const bool reverse = py::to_flag_or(a[2], "reverse", false);
    const std::uint32_t source = checked_position(g, source64);
    const graph::Csr& rows = *py::unwrap(g.path_adj(std::nullopt, reverse && g.directed)).csr;
    auto r = py::without_gil([&] { return traversal::bfs_edges(rows, g.n, source, depth_limit); });
    return py::pair_of_u32_lists(r.parents, r.children).release();
  });
}

TAMSEL_METHOD(method_dfs_forward) {
  return py::frame([&] {
    auto a = DfsForwardSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto starts_arg = py::to_opt_u32_list(a[0], "starts");
    const std::int64_t depth_limit = py::to_i64(a[1], "depth_limit");
    const auto starts = py::unwrap(g.sources_or_all(std::move(starts_arg)));
    auto r = py::without_gil([&] { return traversal::dfs_forward(g.out, g.n, starts, depth_limit); });
    return py::pair_of_u32_lists(r.parents, r.children).release();
  });
}

// Connected components.

TAMSEL_METHOD_NOARGS(method_connected_components) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return traversal::connected_components(g.out, nullptr, g.n); });
    return component_lists(r).release();
  });
}

}  // namespace

const PyMethodDef row_bfs_lengths = BfsLengthsSig::row<method_bfs_lengths>();
const PyMethodDef row_dijkstra_lengths = DijkstraLengthsSig::row<method_dijkstra_lengths>();
const PyMethodDef row_bfs_many = BfsManySig::row<method_bfs_many>();
const PyMethodDef row_bfs_edges = BfsEdgesSig::row<method_bfs_edges>();
const PyMethodDef row_dfs_forward = DfsForwardSig::row<method_dfs_forward>();
const PyMethodDef row_connected_components = ConnectedComponentsSig::row<method_connected_components>();

}  // namespace tamsel::lib
