// The pagerank method of CoreGraph: argument conversion and checks with the
// interpreter lock held, the power iteration without it.
#include "algorithms/link_analysis/link_analysis.h"
#include "lib/link_analysis_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

using OptVector = std::optional<Vec<double>>;

// The span borrows the vector's memory, so v must outlive it; pagerank keeps its vectors as locals
// until the iteration ends. None and an empty list stay distinct: the first gives nullopt, the
// second a span of length 0.
std::optional<std::span<const double>> view(const OptVector& v) {
  if (!v) return std::nullopt;
  return std::span<const double>(*v);
}

}  // namespace

PyObject* pagerank(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = PagerankSig::bind(args, nargs, kwnames);
    const double alpha = a.to<0>(py::to_f64);
    const OptVector personalization = a.to<1>(py::to_opt_f64_list);
    const std::uint64_t max_iter = a.to<2>(py::to_count);
    const double tol = a.to<3>(py::to_f64);
    const OptVector nstart = a.to<4>(py::to_opt_f64_list);
    const auto weight = a.to<5>(py::to_opt_name);
    const OptVector dangling = a.to<6>(py::to_opt_f64_list);
    const bool return_previous = a.to<7>(py::to_flag_or, false);
    const auto& g = graph_of(self);
    // Omitted vectors are skipped. With three nodes, a list of two values raises ValueError here,
    // before the unlocked code receives it; an empty list passes only for an empty graph.
    for (const OptVector* v : {&personalization, &nstart, &dangling}) {
      if (*v && (*v)->size() != g.n) py::raise(PyExc_ValueError, "vector length must equal the node count");
    }
    // The same weight is fetched twice, once for each row layout: forward goes with g.out and
    // reverse with rev.
    const auto forward = py::unwrap(g.weight_slice(weight, false));
    const auto reverse = py::unwrap(g.weight_slice(weight, true));
    const graph::Csr& rev = g.reverse_rows();
    auto scores = py::without_gil([&] {
      return algorithms::link_analysis::pagerank(g.out, rev, g.n, forward, reverse, alpha, view(personalization),
                                                 view(nstart), view(dangling), max_iter, tol, return_previous);
    });
    // A run without scores returns None instead of raising, so callers must check for it.
    if (!scores) return py::none().release();
    return py::list_of_f64(*scores).release();
  });
}

}  // namespace tamsel::lib
