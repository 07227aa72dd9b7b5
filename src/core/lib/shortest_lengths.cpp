// The Python methods for BFS levels and Dijkstra distances from one or many
// sources: bfs_lengths, dijkstra_lengths, dijkstra_stats, bfs_many and
// dijkstra_many. Arguments are converted and checked with the lock held; the
// searches run without it (the many-source ones on the worker pool).
#include <vector>

#include "algorithms/traversal.h"
#include "algorithms/dijkstra.h"
#include "algorithms/distance.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

namespace traversal = algorithms::traversal;
namespace distance = algorithms::distance;

// The order of the names is the order in which the wrapper reads them: a[0] is source and a[1] is
// cutoff. Reordering them means changing those indices too.
constexpr const char* BFS_LENGTHS_PARAMS[] = {"source", "cutoff"};
constexpr py::Signature BFS_LENGTHS{"CoreGraph.bfs_lengths", BFS_LENGTHS_PARAMS, 2, 2};
constexpr const char* DIJKSTRA_LENGTHS_PARAMS[] = {"source", "weight", "cutoff"};
// The 3 is the length of the name array and must also match bind_args<3> in the wrapper.
constexpr py::Signature DIJKSTRA_LENGTHS{"CoreGraph.dijkstra_lengths", DIJKSTRA_LENGTHS_PARAMS, 3, 1};
// weight comes first here and sources second, the other way round from dijkstra_many.
constexpr const char* DIJKSTRA_STATS_PARAMS[] = {"weight", "sources"};
constexpr py::Signature DIJKSTRA_STATS{"CoreGraph.dijkstra_stats", DIJKSTRA_STATS_PARAMS, 2, 1};
constexpr const char* BFS_MANY_PARAMS[] = {"sources", "cutoff"};
constexpr py::Signature BFS_MANY{"CoreGraph.bfs_many", BFS_MANY_PARAMS, 2, 2};
constexpr const char* DIJKSTRA_MANY_PARAMS[] = {"sources", "weight", "cutoff"};
constexpr py::Signature DIJKSTRA_MANY{"CoreGraph.dijkstra_many", DIJKSTRA_MANY_PARAMS, 3, 1};

// Serves the single-source method, so the ints are made directly, with no table of n entries to
// share.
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

// The Python ints 0..n-1, each made on first use and shared by every list of
// one many-source result: a result of many sources repeats the same
// positions (and levels, which are below n) over and over.
class SharedInts {
 public:
  // All n slots exist from the start but hold null, so a position that no result mentions costs
  // one pointer and no Python int.
  explicit SharedInts(std::uint64_t n) : ints_(n, nullptr) {}
  // Drops only the table's own references, so the ints live on in the lists that hold them. This
  // must run with the lock held.
  ~SharedInts() {
    for (PyObject* p : ints_) Py_XDECREF(p);
  }
  // A copy would hold the same pointers without references of its own, and the two destructors
  // would then release each int twice.
  SharedInts(const SharedInts&) = delete;
  SharedInts& operator=(const SharedInts&) = delete;

  // Each value indexes the table directly, so it must be below n. Positions are, and so are BFS
  // levels: with 4 nodes the longest shortest path has 3 edges, giving levels 0 to 3.
  py::Ref list(std::span<const std::uint32_t> values) {
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      // p refers to the slot itself, so assigning to it stores the new int for later lists.
      PyObject*& p = ints_[values[i]];
      if (!p) p = py::check(PyLong_FromUnsignedLong(values[i]));
      // PyList_SetItem takes over one reference, so the list needs one besides the table's. For
      // position 1000 in three lists that makes four: one in the table and one per list. Without
      // this step the destructor would release ints the lists still use.
      Py_INCREF(p);
      PyList_SetItem(out.get(), static_cast<Py_ssize_t>(i), p);
    }
    return out;
  }

 private:
  std::vector<PyObject*> ints_;
};

}  // namespace

TAMSEL_METHOD(method_bfs_lengths) {
  return py::frame([&] {
    auto a = py::bind_args<2>(BFS_LENGTHS, args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const double cutoff = py::to_f64(a[1], "cutoff");
    const std::uint32_t source = checked_position(g, source64);
    // Unlike dijkstra_lengths below, this search has no error to unwrap, so its result is
    // converted directly.
    auto r = py::without_gil([&] { return traversal::bfs_lengths(g.out, g.n, source, cutoff); });
    return bfs_pair(r).release();
  });
}

TAMSEL_METHOD(method_dijkstra_lengths) {
  return py::frame([&] {
    auto a = py::bind_args<3>(DIJKSTRA_LENGTHS, args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t source64 = py::to_position(a[0], "source");
    const auto weight = py::to_opt_name(a[1], "weight");
    const auto cutoff = py::to_opt_f64(a[2], "cutoff");
    const std::uint32_t source = checked_position(g, source64);
    // An error over the weight column is raised here, before the lock is dropped and before any
    // search work starts.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto r = py::without_gil([&] { return traversal::dijkstra_lengths(g.out, g.n, column, source, cutoff); });
    return dijkstra_pair(py::unwrap(std::move(r))).release();
  });
}

TAMSEL_METHOD(method_dijkstra_stats) {
  return py::frame([&] {
    auto a = py::bind_args<2>(DIJKSTRA_STATS, args, nargs, kwnames);
    const auto& g = graph_of(self);
    // The weight name is mandatory in this method, so to_name is used and not the optional form.
    const auto weight = py::to_name(a[0], "weight");
    // The source list may be left out. The empty optional is passed on to sources_or_all, which
    // settles the final list.
    auto sources_arg = py::to_opt_u32_list(a[1], "sources");
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return distance::dijkstra_stats(g.out, g.n, sources, column); });
    py::Ref entries = py::new_list(static_cast<Py_ssize_t>(r.entries.size()));
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
      const auto& e = r.entries[i];
      // Entries without a value stay None but keep their place, so entry i still belongs to source
      // i.
      py::Ref item = py::none();
      if (e) {
        py::Ref reached = py::new_u64(e->reached);
        py::Ref max = py::new_f64(e->max);
        item = py::tuple_of({reached.release(), max.release()});
      }
      py::list_set(entries.get(), static_cast<Py_ssize_t>(i), std::move(item));
    }
    // The total is optional separately from the entries, and None tells the caller that there is
    // no total, which a 0.0 could not.
    py::Ref total = r.total ? py::new_f64(*r.total) : py::none();
    return py::tuple_of({entries.release(), total.release()}).release();
  });
}

TAMSEL_METHOD(method_bfs_many) {
  return py::frame([&] {
    auto a = py::bind_args<2>(BFS_MANY, args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = py::to_u32_list(a[0], "sources");
    const double cutoff = py::to_f64(a[1], "cutoff");
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return traversal::bfs_many(g.out, g.n, sources, cutoff); });
    // All searches have finished by now, so every native result is in memory at once. Converting
    // and clearing them one at a time lets that memory shrink while the Python lists grow.
    SharedInts ints(g.n);
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(r.size()));
    for (std::size_t i = 0; i < r.size(); ++i) {
      py::Ref order = ints.list(r[i].order);
      // Levels go through the same table as positions, so level 2 and node 2 are the same Python
      // int.
      py::Ref levels = ints.list(r[i].levels);
      py::list_set(out.get(), static_cast<Py_ssize_t>(i), py::tuple_of({order.release(), levels.release()}));
      r[i] = {};  // release each native result once it is a Python value
    }
    return out.release();
  });
}

TAMSEL_METHOD(method_dijkstra_many) {
  return py::frame([&] {
    auto a = py::bind_args<3>(DIJKSTRA_MANY, args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = py::to_u32_list(a[0], "sources");
    const auto weight = py::to_opt_name(a[1], "weight");
    const auto cutoff = py::to_opt_f64(a[2], "cutoff");
    // The column is resolved before the sources, so if both are wrong the caller sees the error
    // about the weight.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return distance::dijkstra_many(g.out, g.n, sources, column, cutoff); });
    SharedInts ints(g.n);
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(r.size()));
    for (std::size_t i = 0; i < r.size(); ++i) {
      py::Ref item = py::none();
      // An empty result means that this one source failed. It becomes None instead of raising, so
      // the other sources keep their results.
      if (r[i]) {
        py::Ref order = ints.list(r[i]->order);
        // Distances are doubles and cannot index the table of ints, so each list gets its own
        // floats.
        py::Ref dist = py::list_of_f64(r[i]->dist);
        item = py::tuple_of({order.release(), dist.release()});
      }
      py::list_set(out.get(), static_cast<Py_ssize_t>(i), std::move(item));
      r[i].reset();  // release each native result once it is a Python value
    }
    return out.release();
  });
}

}  // namespace tamsel::lib
