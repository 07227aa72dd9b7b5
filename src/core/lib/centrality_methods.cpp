// The betweenness method of CoreGraph: argument conversion and checks with
// the interpreter lock held, the Brandes kernel without it.
#include "algorithms/centrality.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

using BetweennessSig = py::Signature<"CoreGraph", "betweenness($self, weight=None, endpoints=False, sources=None)">;

TAMSEL_METHOD(method_betweenness) {
  return py::frame([&] {
    auto a = BetweennessSig::bind(args, nargs, kwnames);
    const auto weight = py::to_opt_name(a[0], "weight");
    const bool endpoints = py::to_flag_or(a[1], "endpoints", false);
    auto given = py::to_opt_u32_list(a[2], "sources");
    const auto& g = graph_of(self);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const auto sources = py::unwrap(g.sources_or_all(std::move(given)));
    const graph::Csr& rev = g.reverse_rows();
    const Vec<double> raw = py::without_gil(
        [&] { return algorithms::centrality::betweenness(g.out, rev, column, endpoints, sources); });
    return py::list_of_f64(raw).release();
  });
}

}  // namespace

const PyMethodDef row_betweenness = BetweennessSig::row<method_betweenness>();

}  // namespace tamsel::lib
