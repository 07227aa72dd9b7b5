// The distance family's Python methods: per-source reach, distance sum and
// eccentricity by bit-parallel BFS (bfs_stats), and many-source Dijkstra runs
// (dijkstra_stats, dijkstra_many). Arguments are converted and checked with
// the interpreter lock held; the searches run without it on the worker pool.
#include "algorithms/distance/distance.h"
#include "lib/distance_methods.h"
#include "lib/objects.h"
#include "lib/shared_ints.h"

namespace tamsel::lib {
namespace {

namespace distance = algorithms::distance;

}  // namespace

PyObject* bfs_stats(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BfsStatsSig::bind(args, nargs, kwnames);
    auto given = a.to<0>(py::to_opt_u32_list);
    const bool reverse = a.to<1>(py::to_flag_or, false);
    const auto& g = graph_of(self);
    // Resolving the sources can fail, so it happens here, where unwrap can still raise with the
    // lock held.
    const Vec<std::uint32_t> sources = py::unwrap(g.sources_or_all(std::move(given)));
    // Row order does not matter to these numbers, so `pred` is used as built.
    const graph::Csr& rows = reverse ? g.reverse_rows() : g.out;
    // rows is a reference into the graph, not a copy; the caller's reference to self keeps it
    // alive while the lock is released.
    const auto stats = py::without_gil([&] { return algorithms::distance::bfs_stats(rows, g.n, sources); });
    py::Ref list = py::new_list(static_cast<Py_ssize_t>(stats.size()));
    // Tuple i belongs to sources[i]. On the path 0-1-2, source 0 has distances 0, 1 and 2, so its
    // total is 3 and its max is 2.
    for (std::size_t i = 0; i < stats.size(); ++i) {
      py::Ref reached = py::new_u64(stats[i].reached);
      py::Ref total = py::new_u64(stats[i].total);
      py::Ref max = py::new_u64(stats[i].max);
      py::list_set(list.get(), static_cast<Py_ssize_t>(i),
                   py::tuple_of({reached.release(), total.release(), max.release()}));
    }
    return list.release();
  });
}

PyObject* dijkstra_stats(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DijkstraStatsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const auto weight = a.to<0>(py::to_name);
    auto sources_arg = a.to<1>(py::to_opt_u32_list);
    // The false argument asks for the weights that go with g.out, the rows searched below;
    // pagerank passes true for its reverse rows.
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return distance::dijkstra_stats(g.out, g.n, sources, column); });
    py::Ref entries = py::new_list(static_cast<Py_ssize_t>(r.entries.size()));
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
      const auto& e = r.entries[i];
      // A source without a result keeps None in its slot rather than being dropped, so positions
      // still match the sources: if the second of three fails, the list is [(reached, max), None,
      // (reached, max)].
      py::Ref item = py::none();
      if (e) {
        py::Ref reached = py::new_u64(e->reached);
        py::Ref max = py::new_f64(e->max);
        item = py::tuple_of({reached.release(), max.release()});
      }
      py::list_set(entries.get(), static_cast<Py_ssize_t>(i), std::move(item));
    }
    // The test is whether a total is present, not its value, so a sum of 0.0 is returned as 0.0
    // and not as None.
    py::Ref total = r.total ? py::new_f64(*r.total) : py::none();
    return py::tuple_of({entries.release(), total.release()}).release();
  });
}

PyObject* dijkstra_many(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = DijkstraManySig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    auto sources_arg = a.to<0>(py::to_u32_list);
    const auto weight = a.to<1>(py::to_opt_name);
    const auto cutoff = a.to<2>(py::to_opt_f64);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    // Sources are a required argument here, unlike in the two stats methods, but they pass through
    // the same sources_or_all step, so a refusal is raised before any search starts.
    const auto sources = py::unwrap(g.sources_or_all(std::move(sources_arg)));
    auto r = py::without_gil([&] { return distance::dijkstra_many(g.out, g.n, sources, column, cutoff); });
    // One instance serves the order lists of all sources, so it is made once, outside the loop,
    // and after the lock is held again.
    SharedInts ints(g.n);
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(r.size()));
    for (std::size_t i = 0; i < r.size(); ++i) {
      // As in dijkstra_stats, None marks a source without a result and keeps the later entries in
      // position.
      py::Ref item = py::none();
      if (r[i]) {
        py::Ref order = ints.list(r[i]->order);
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
