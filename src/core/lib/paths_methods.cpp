// The Python methods of the paths family: BFS trees and reachability,
// bidirectional searches, Dijkstra trees and paths, and all shortest paths.
// Arguments are converted and checked with the lock held; the searches run
// without it (the many-source ones on the worker pool).
#include <algorithm>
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

using DijkstraTreeSig = py::Signature<"CoreGraph",
    "dijkstra_tree($self, source, weight=None, cutoff=None, target=None, reverse=False)",
    "Dijkstra with parents: `(order, dist, parent of each order entry,\n"
    "first-seen order)`. Raises ValueError on a negative cycle.">;
using DijkstraPathSig = py::Signature<"CoreGraph", "dijkstra_path($self, source, target, weight=None, cutoff=None)",
    "Dijkstra from `source` until `target` is finalized: `(distance,\n"
    "path)`, or `None` if `target` isn't reached.">;
using DijkstraTreeManySig = py::Signature<"CoreGraph", "dijkstra_tree_many($self, sources, weight=None, cutoff=None)",
    "`dijkstra_tree` for each source, in parallel; `None` on a negative cycle.">;
using AllShortestPathsSig = py::Signature<"CoreGraph",
    "all_shortest_paths($self, source, target, weight=None, skip_ends_pass=False)",
    "`all_shortest_paths` from `source` to `target` as a lazy path\n"
    "iterator, or `None` if `target` isn't reached. `weight=None` uses\n"
    "`nx.predecessor` (BFS).">;

// (order, dist, parent of each order entry, first_seen).
py::Ref tree_tuple(SharedInts& ints, std::span<const std::uint32_t> order, std::span<const double> dist,
                   std::span<const std::uint32_t> parent, std::span<const std::uint32_t> first_seen) {
  py::Ref order_list = ints.list(order);
  py::Ref dist_list = py::list_of_f64(dist);
  py::Ref parent_list = ints.list(parent);
  py::Ref seen_list = ints.list(first_seen);
  return py::tuple_of({order_list.release(), dist_list.release(), parent_list.release(), seen_list.release()});
}

TAMSEL_METHOD(method_dijkstra_tree) {
  return py::frame([&] {
    auto a = DijkstraTreeSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const auto weight = py::to_opt_name(a[1], "weight");
    const auto cutoff = py::to_opt_f64(a[2], "cutoff");
    const auto target = a.given(3) ? std::optional(py::to_position(a[3], "target")) : std::nullopt;
    const bool reverse = py::to_flag_or(a[4], "reverse", false);
    const std::uint32_t source = checked_position(g, source64);
    const auto adj = py::unwrap(g.path_adj(weight, reverse));
    auto r = py::without_gil([&] { return paths::dijkstra_tree(*adj.csr, g.n, adj.weights, source, cutoff, target); });
    const paths::DijkstraTree tree = py::unwrap(std::move(r));
    SharedInts ints(0);  // one tree: no table of n ints to share
    return tree_tuple(ints, tree.order, tree.dist, tree.parent, tree.first_seen).release();
  });
}

TAMSEL_METHOD(method_dijkstra_path) {
  return py::frame([&] {
    auto a = DijkstraPathSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const std::uint64_t target64 = py::to_position(a[1], "target");
    const auto weight = py::to_opt_name(a[2], "weight");
    const auto cutoff = py::to_opt_f64(a[3], "cutoff");
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return paths::dijkstra_path(g.out, g.n, column, source, target, cutoff); });
    const auto found = py::unwrap(std::move(r));
    if (!found) return py::none().release();
    py::Ref dist = py::new_f64(found->dist);
    py::Ref nodes = py::list_of_u32(found->nodes);
    return py::tuple_of({dist.release(), nodes.release()}).release();
  });
}

TAMSEL_METHOD(method_dijkstra_tree_many) {
  return py::frame([&] {
    auto a = DijkstraTreeManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = py::to_u32_list(a[0], "sources");
    const auto weight = py::to_opt_name(a[1], "weight");
    const auto cutoff = py::to_opt_f64(a[2], "cutoff");
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    const auto column = py::unwrap(g.weight_slice(weight, false));
    SharedInts ints(g.n);
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(sources.size()));
    // Block by block: the trees of one block become Python values before
    // the next block runs, so the native ones reuse the same warm memory.
    // The pool is looked up without the lock, also for an empty list.
    std::size_t block = 0, start = 0;
    do {
      auto r = py::without_gil([&] {
        if (!block) block = paths::dijkstra_tree_block();
        const std::size_t len = std::min(block, sources.size() - start);
        return paths::dijkstra_tree_many(g.out, g.n, std::span(sources).subspan(start, len), column, cutoff);
      });
      for (std::size_t i = 0; i < r.size(); ++i) {
        py::Ref item = py::none();
        if (r[i]) item = tree_tuple(ints, r[i]->order, r[i]->dist, r[i]->parent, r[i]->first_seen);
        py::list_set(out.get(), static_cast<Py_ssize_t>(start + i), std::move(item));
        r[i].reset();  // release each native result once it is a Python value
      }
      start += r.size();
    } while (start < sources.size());
    return out.release();
  });
}

TAMSEL_METHOD(method_all_shortest_paths) {
  return py::frame([&] {
    auto a = AllShortestPathsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const std::uint64_t target64 = py::to_position(a[1], "target");
    const auto weight = py::to_opt_name(a[2], "weight");
    const bool skip_ends_pass = py::to_flag_or(a[3], "skip_ends_pass", false);
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    const auto column = weight ? py::unwrap(g.weight_slice(weight, false)) : std::nullopt;
    auto r = py::without_gil(
        [&] { return paths::all_shortest_paths(g.out, g.n, column, source, target, skip_ends_pass); });
    auto walk = py::unwrap(std::move(r));
    if (!walk) return py::none().release();
    return wrap_all_paths(std::move(*walk)).release();
  });
}

}  // namespace

const PyMethodDef row_bfs_tree = BfsTreeSig::row<method_bfs_tree>();
const PyMethodDef row_reachable = ReachableSig::row<method_reachable>();
const PyMethodDef row_bidirectional_dijkstra = BidirectionalDijkstraSig::row<method_bidirectional_dijkstra>();
const PyMethodDef row_bidirectional_bfs = BidirectionalBfsSig::row<method_bidirectional_bfs>();
const PyMethodDef row_bfs_tree_many = BfsTreeManySig::row<method_bfs_tree_many>();
const PyMethodDef row_dijkstra_tree = DijkstraTreeSig::row<method_dijkstra_tree>();
const PyMethodDef row_dijkstra_path = DijkstraPathSig::row<method_dijkstra_path>();
const PyMethodDef row_dijkstra_tree_many = DijkstraTreeManySig::row<method_dijkstra_tree_many>();
const PyMethodDef row_all_shortest_paths = AllShortestPathsSig::row<method_all_shortest_paths>();

}  // namespace tamsel::lib
