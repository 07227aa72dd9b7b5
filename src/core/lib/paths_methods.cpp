// The Python methods of the paths family: BFS trees and reachability,
// bidirectional searches, Dijkstra trees and paths, and all shortest paths.
// Arguments are converted and checked with the lock held; the searches run
// without it (the many-source ones on the worker pool).
#include <algorithm>
#include <cmath>
#include <span>

#include "algorithms/paths/paths.h"
#include "lib/paths_methods.h"
#include "lib/objects.h"
#include "lib/shared_ints.h"

namespace tamsel::lib {
namespace {

namespace paths = algorithms::paths;

// (order, dist, parent of each order entry, first_seen).
py::Ref tree_tuple(SharedInts& ints, std::span<const std::uint32_t> order, std::span<const double> dist,
                   std::span<const std::uint32_t> parent, std::span<const std::uint32_t> first_seen) {
  // Each list gets a named owner before any is released. If a later conversion throws, the earlier
  // lists are still owned here and are freed on the way out. The four release() calls come only
  // once nothing but the tuple itself is left to build.
  py::Ref order_list = ints.list(order);
  py::Ref dist_list = py::list_of_f64(dist);
  // The parent entries can include NO_PARENT, which is no position below n. SharedInts::list gives
  // such a value an int of its own, so the table is not indexed with it.
  py::Ref parent_list = ints.list(parent);
  py::Ref seen_list = ints.list(first_seen);
  return py::tuple_of({order_list.release(), dist_list.release(), parent_list.release(), seen_list.release()});
}

}  // namespace

// BFS trees and reachability; bidirectional searches.

PyObject* bfs_tree(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  // The wrapper is noexcept, so whatever bind, a converter or a check throws has to be caught by
  // py::frame. The same exception outside the lambda would end the process.
  return py::frame([&] {
    auto a = BfsTreeSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const double cutoff = a.to<1>(py::to_f64);
    const bool reverse = a.to<2>(py::to_flag_or, false);
    // The position stays 64 bits wide until it has been compared with g.n. With 10 nodes,
    // 4294967299 (2^32 + 3) raises IndexError here, where an earlier narrowing would have turned
    // it into the valid position 3. All arguments are converted first, so a bad cutoff is reported
    // before an out-of-range source.
    const std::uint32_t source = checked_position(g, source64);
    // The reference binds to the rows that csr points to, not to the temporary struct around the
    // pointer. Those rows must therefore stay alive elsewhere during the search.
    const graph::Csr& rows = *py::unwrap(g.path_adj(std::nullopt, reverse)).csr;
    // Nothing in this lambda may touch a Python object, since other threads can run Python code
    // meanwhile. g stays valid because the caller holds a reference to self for the whole call.
    auto r = py::without_gil([&] { return paths::bfs_tree(rows, g.n, source, cutoff); });
    return py::pair_of_u32_lists(r.order, r.parents).release();
  });
}

PyObject* reachable(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = ReachableSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const bool reverse = a.to<1>(py::to_flag_or, false);
    const std::uint32_t source = checked_position(g, source64);
    // Reachability does not depend on row order: the pred rows as built serve.
    const graph::Csr& rows = reverse ? g.reverse_rows() : g.out;
    // An infinite cutoff means that no depth limit ends the search early. The parents are computed
    // as well but not returned.
    auto r = py::without_gil([&] { return paths::bfs_tree(rows, g.n, source, INFINITY); });
    // A BFS discovers its source first, so dropping entry 0 removes exactly the source: an order
    // of 4, 7, 2 returns 7, 2. A source with no neighbours gives an empty list.
    return py::list_of_u32(std::span<const std::uint32_t>(r.order).subspan(1)).release();
  });
}

PyObject* bidirectional_dijkstra(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BidirectionalDijkstraSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const std::uint64_t target64 = a.to<1>(py::to_position);
    const auto weight = a.to<2>(py::to_opt_name);
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    const auto forward = py::unwrap(g.weight_slice(weight, false));
    // The backward rows and their weights are fetched together, because a weight is only
    // meaningful next to the row order it was laid out for. The forward side pairs g.out with its
    // own slice in the same way.
    const auto backward = py::unwrap(g.path_adj(weight, true));
    auto r = py::without_gil([&] {
      return paths::bidirectional_dijkstra(g.out, forward, *backward.csr, backward.weights, g.n, source, target);
    });
    // The search hands back its error as a value. Turning that into a Python exception needs the
    // lock, so unwrap comes after without_gil and not inside it.
    auto found = py::unwrap(std::move(r));
    // There are two layers of outcome: unwrap has dealt with a failed search, and an empty value
    // here means a search that finished without finding a path.
    if (!found) return py::none().release();
    py::Ref dist = py::new_f64(found->dist);
    py::Ref path = py::list_of_u32(found->path);
    return py::tuple_of({dist.release(), path.release()}).release();
  });
}

PyObject* bidirectional_bfs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BidirectionalBfsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const std::uint64_t target64 = a.to<1>(py::to_position);
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    // Only the backward half needs path_adj. It is called with no weight name, so just the rows
    // are used and any weights in the result are ignored.
    const graph::Csr& back = *py::unwrap(g.path_adj(std::nullopt, true)).csr;
    auto r = py::without_gil([&] { return paths::bidirectional_bfs(g.out, back, g.n, source, target); });
    if (!r) return py::none().release();
    return py::list_of_u32(*r).release();
  });
}

PyObject* bfs_tree_many(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BfsTreeManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = a.to<0>(py::to_u32_list);
    const double cutoff = a.to<1>(py::to_f64);
    // The conversion to sources can fail as well, and it is unwrapped before the lock is dropped,
    // so a rejected list raises without starting a search.
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return paths::bfs_tree_many(g.out, g.n, sources, cutoff); });
    // The two member pointers choose which fields of each tree become the pair. The helper also
    // clears each tree after converting it, which is why r is not const.
    return list_of_list_pairs(g.n, r, &paths::BfsTree::order, &paths::BfsTree::parents).release();
  });
}

// Dijkstra trees and paths; all shortest paths.

PyObject* dijkstra_tree(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DijkstraTreeSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const auto weight = a.to<1>(py::to_opt_name);
    const auto cutoff = a.to<2>(py::to_opt_f64);
    const auto target = a.to<3>(py::to_opt_position);
    const bool reverse = a.to<4>(py::to_flag_or, false);
    const std::uint32_t source = checked_position(g, source64);
    const auto adj = py::unwrap(g.path_adj(weight, reverse));
    auto r =
        py::without_gil([&] { return paths::dijkstra_tree(*adj.csr, g.n, adj.weights, source, cutoff, target); });
    // The tree is moved out of the result and stays alive to the end of the lambda. tree_tuple
    // takes spans into its vectors, so it must outlive that call.
    const paths::DijkstraTree tree = py::unwrap(std::move(r));
    // With a table of size 0 no value is below the limit, so each entry gets an int of its own and
    // tree_tuple works unchanged.
    SharedInts ints(0);  // one tree: no table of n ints to share
    return tree_tuple(ints, tree.order, tree.dist, tree.parent, tree.first_seen).release();
  });
}

PyObject* dijkstra_path(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DijkstraPathSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const std::uint64_t target64 = a.to<1>(py::to_position);
    const auto weight = a.to<2>(py::to_opt_name);
    const auto cutoff = a.to<3>(py::to_opt_f64);
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    // Only out-edges are searched here, so the weights are sliced for g.out and no reversed rows
    // are requested.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return paths::dijkstra_path(g.out, g.n, column, source, target, cutoff); });
    const auto found = py::unwrap(std::move(r));
    if (!found) return py::none().release();
    py::Ref dist = py::new_f64(found->dist);
    py::Ref nodes = py::list_of_u32(found->nodes);
    return py::tuple_of({dist.release(), nodes.release()}).release();
  });
}

PyObject* dijkstra_tree_many(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DijkstraTreeManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = a.to<0>(py::to_u32_list);
    const auto weight = a.to<1>(py::to_opt_name);
    const auto cutoff = a.to<2>(py::to_opt_f64);
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    const auto column = py::unwrap(g.weight_slice(weight, false));
    // The table is declared outside the loop so that an int made for one block is reused by the
    // following ones. It is filled only with the lock held.
    SharedInts ints(g.n);
    // The list has its full length from the start, so each tree can be stored at the index of its
    // source whatever block it falls in.
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(sources.size()));
    // Block by block: the trees of one block become Python values before
    // the next block runs, so the native ones reuse the same warm memory.
    // The pool is looked up without the lock, also for an empty list.
    std::size_t block = 0, start = 0;
    // The body runs at least once. For an empty list that round has len 0, and start <
    // sources.size() is then 0 < 0, which ends the loop.
    do {
      auto r = py::without_gil([&] {
        // block keeps its value between rounds, so the size is asked for only in the first one.
        if (!block) block = paths::dijkstra_tree_block();
        // The last block may be shorter. With a block of 64 and 100 sources, the rounds cover 64
        // and then 36, and start ends at 100.
        const std::size_t len = std::min(block, sources.size() - start);
        return paths::dijkstra_tree_many(g.out, g.n, std::span(sources).subspan(start, len), column, cutoff);
      });
      for (std::size_t i = 0; i < r.size(); ++i) {
        // None is the default, so a source whose tree is missing still fills its slot and the
        // later results keep their indices.
        py::Ref item = py::none();
        if (r[i]) item = tree_tuple(ints, r[i]->order, r[i]->dist, r[i]->parent, r[i]->first_seen);
        py::list_set(out.get(), static_cast<Py_ssize_t>(start + i), std::move(item));
        r[i].reset();  // release each native result once it is a Python value
      }
      // start moves on only after the conversion loop, because start + i above has to refer to the
      // block just searched.
      start += r.size();
    } while (start < sources.size());
    return out.release();
  });
}

PyObject* all_shortest_paths(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = AllShortestPathsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = a.to<0>(py::to_position);
    const std::uint64_t target64 = a.to<1>(py::to_position);
    const auto weight = a.to<2>(py::to_opt_name);
    const bool skip_ends_pass = a.to<3>(py::to_flag_or, false);
    const std::uint32_t source = checked_position(g, source64);
    const std::uint32_t target = checked_position(g, target64);
    // Without a weight name weight_slice is not called at all, and the search receives an empty
    // column. That selects the unweighted search described in the signature, unlike the Dijkstra
    // methods, which pass even an absent name to weight_slice.
    const auto column = weight ? py::unwrap(g.weight_slice(weight, false)) : std::nullopt;
    auto r = py::without_gil(
        [&] { return paths::all_shortest_paths(g.out, g.n, column, source, target, skip_ends_pass); });
    auto walk = py::unwrap(std::move(r));
    if (!walk) return py::none().release();
    // The walk is moved into the new Python object, since it has to outlive this call: the paths
    // are produced later, as the caller iterates.
    return wrap_all_paths(std::move(*walk)).release();
  });
}

}  // namespace tamsel::lib
