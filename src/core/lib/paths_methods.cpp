// The Python methods of the paths family: BFS trees and reachability,
// bidirectional searches, Dijkstra trees and paths, and all shortest paths.
// Arguments are converted and checked with the lock held; the searches run
// without it (the many-source ones on the worker pool).
#include <cmath>
#include <span>

#include "algorithms/paths.h"
#include "lib/methods.h"
#include "lib/shared_ints.h"

namespace tamsel::lib {
namespace {

// BFS trees and reachability; bidirectional searches.

namespace paths = algorithms::paths;

using BfsTreeSig = py::Signature<"CoreGraph", "bfs_tree($self, source, cutoff, reverse=False)",
    "BFS discovery order and each node's discoverer (`NO_PARENT` for the\n"
    "source). `reverse` searches the reversed graph in exact order.">;
using ReachableSig = py::Signature<"CoreGraph", "reachable($self, source, reverse=False)",
    "Nodes reachable from `source` (following in-edges if `reverse`),\n"
    "excluding `source` itself. In no particular order.">;
using BidirectionalDijkstraSig = py::Signature<"CoreGraph", "bidirectional_dijkstra($self, source, target, weight=None)",
    "`bidirectional_dijkstra` for `source != target`: `(distance, path)`\n"
    "or `None` if there is no path. Directed graphs need the exact\n"
    "predecessor order loaded.">;
using BidirectionalBfsSig = py::Signature<"CoreGraph", "bidirectional_bfs($self, source, target)",
    "`bidirectional_shortest_path` as node positions, or `None` if no path.">;
using BfsTreeManySig = py::Signature<"CoreGraph", "bfs_tree_many($self, sources, cutoff)",
    "`bfs_tree` for each source, in parallel.">;

TAMSEL_METHOD(method_bfs_tree) {
  return py::frame([&] {
    auto a = BfsTreeSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const double cutoff = py::to_f64(a[1], "cutoff");
    const bool reverse = py::to_flag_or(a[2], "reverse", false);
    const std::uint32_t source = checked_position(g, source64);
    const graph::Csr& rows = *py::unwrap(g.path_adj(std::nullopt, reverse)).csr;
    auto r = py::without_gil([&] { return paths::bfs_tree(rows, g.n, source, cutoff); });
    return py::pair_of_u32_lists(r.order, r.parents).release();
  });
}

TAMSEL_METHOD(method_reachable) {
  return py::frame([&] {
    auto a = ReachableSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const bool reverse = py::to_flag_or(a[1], "reverse", false);
    const std::uint32_t source = checked_position(g, source64);
    // Reachability does not depend on row order: the pred rows as built serve.
    const graph::Csr& rows = reverse ? g.reverse_rows() : g.out;
    auto r = py::without_gil([&] { return paths::bfs_tree(rows, g.n, source, INFINITY); });
    return py::list_of_u32(std::span<const std::uint32_t>(r.order).subspan(1)).release();
  });
}

TAMSEL_METHOD(method_bidirectional_dijkstra) {
  return py::frame([&] {
    auto a = BidirectionalDijkstraSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const std::uint64_t target64 = py::to_position(a[1], "target");
    const auto weight = py::to_opt_name(a[2], "weight");
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    const auto forward = py::unwrap(g.weight_slice(weight, false));
    const auto backward = py::unwrap(g.path_adj(weight, true));
    auto r = py::without_gil([&] {
      return paths::bidirectional_dijkstra(g.out, forward, *backward.csr, backward.weights, g.n, source, target);
    });
    auto found = py::unwrap(std::move(r));
    if (!found) return py::none().release();
    py::Ref dist = py::new_f64(found->dist);
    py::Ref path = py::list_of_u32(found->path);
    return py::tuple_of({dist.release(), path.release()}).release();
  });
}

TAMSEL_METHOD(method_bidirectional_bfs) {
  return py::frame([&] {
    auto a = BidirectionalBfsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const std::uint64_t target64 = py::to_position(a[1], "target");
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    const graph::Csr& back = *py::unwrap(g.path_adj(std::nullopt, true)).csr;
    auto r = py::without_gil([&] { return paths::bidirectional_bfs(g.out, back, g.n, source, target); });
    if (!r) return py::none().release();
    return py::list_of_u32(*r).release();
  });
}

TAMSEL_METHOD(method_bfs_tree_many) {
  return py::frame([&] {
    auto a = BfsTreeManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = py::to_u32_list(a[0], "sources");
    const double cutoff = py::to_f64(a[1], "cutoff");
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return paths::bfs_tree_many(g.out, g.n, sources, cutoff); });
    return list_of_list_pairs(g.n, r, &paths::BfsTree::order, &paths::BfsTree::parents).release();
  });
}

// Dijkstra trees and paths; all shortest paths.

}  // namespace

const PyMethodDef row_bfs_tree = BfsTreeSig::row<method_bfs_tree>();
const PyMethodDef row_reachable = ReachableSig::row<method_reachable>();
const PyMethodDef row_bidirectional_dijkstra = BidirectionalDijkstraSig::row<method_bidirectional_dijkstra>();
const PyMethodDef row_bidirectional_bfs = BidirectionalBfsSig::row<method_bidirectional_bfs>();
const PyMethodDef row_bfs_tree_many = BfsTreeManySig::row<method_bfs_tree_many>();

}  // namespace tamsel::lib
