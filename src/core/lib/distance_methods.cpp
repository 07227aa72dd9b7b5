// The Python method of CoreGraph for BFS statistics: per-source reach,
// distance sum and eccentricity by bit-parallel BFS. Arguments are converted
// and checked with the interpreter lock held; the searches run without it on
// the worker pool.
#include "algorithms/distance.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

constexpr const char* BFS_STATS_PARAMS[] = {"sources", "reverse"};
constexpr py::Signature BFS_STATS{"CoreGraph.bfs_stats", BFS_STATS_PARAMS, 2, 0};

}  // namespace

TAMSEL_METHOD(method_bfs_stats) {
  return py::frame([&] {
    auto a = py::bind_args<2>(BFS_STATS, args, nargs, kwnames);
    auto given = py::to_opt_u32_list(a[0], "sources");
    const bool reverse = py::to_flag_or(a[1], "reverse", false);
    const auto& g = graph_of(self);
    const std::vector<std::uint32_t> sources = py::unwrap(g.sources_or_all(std::move(given)));
    // Row order does not matter to these numbers, so `pred` is used as built.
    const graph::Csr& rows = reverse && g.pred ? *g.pred : g.out;
    const auto stats = py::without_gil([&] { return algorithms::distance::bfs_stats(rows, g.n, sources); });
    py::Ref list = py::new_list(static_cast<Py_ssize_t>(stats.size()));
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

}  // namespace tamsel::lib
