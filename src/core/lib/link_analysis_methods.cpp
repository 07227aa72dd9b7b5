// The pagerank method of CoreGraph: argument conversion and checks with the
// interpreter lock held, the power iteration without it.
#include "algorithms/link_analysis.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

using PagerankSig = py::Signature<"CoreGraph", "pagerank($self, alpha, personalization, max_iter, tol, nstart, weight, dangling, return_previous=False)",
    "PageRank scores in node order, or `None` if it didn't converge.">;

using OptVector = std::optional<std::vector<double>>;

std::optional<std::span<const double>> view(const OptVector& v) {
  if (!v) return std::nullopt;
  return std::span<const double>(*v);
}

TAMSEL_METHOD(method_pagerank) {
  return py::frame([&] {
    auto a = PagerankSig::bind(args, nargs, kwnames);
    const double alpha = py::to_f64(a[0], "alpha");
    const OptVector personalization = py::to_opt_f64_list(a[1], "personalization");
    const std::uint64_t max_iter = py::to_position(a[2], "max_iter");
    const double tol = py::to_f64(a[3], "tol");
    const OptVector nstart = py::to_opt_f64_list(a[4], "nstart");
    const auto weight = py::to_opt_name(a[5], "weight");
    const OptVector dangling = py::to_opt_f64_list(a[6], "dangling");
    const bool return_previous = py::to_flag_or(a[7], "return_previous", false);
    const auto& g = graph_of(self);
    for (const OptVector* v : {&personalization, &nstart, &dangling}) {
      if (*v && (*v)->size() != g.n) py::raise(PyExc_ValueError, "vector length must equal the node count");
    }
    const auto forward = py::unwrap(g.weight_slice(weight, false));
    const auto reverse = py::unwrap(g.weight_slice(weight, true));
    const graph::Csr& rev = g.reverse_rows();
    auto scores = py::without_gil([&] {
      return algorithms::link_analysis::pagerank(g.out, rev, g.n, forward, reverse, alpha, view(personalization),
                                                 view(nstart), view(dangling), max_iter, tol, return_previous);
    });
    if (!scores) return py::none().release();
    return py::list_of_f64(*scores).release();
  });
}

}  // namespace

const PyMethodDef row_pagerank = PagerankSig::row<method_pagerank>();

}  // namespace tamsel::lib
