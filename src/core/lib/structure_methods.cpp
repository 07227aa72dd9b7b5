// The structure methods of CoreGraph: core numbers, the bipartiteness test,
// greedy colouring, label propagation and Kruskal's forest. Arguments and
// checks with the interpreter lock held, the computation without it.
#include "algorithms/structure.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

namespace structure = algorithms::structure;

using CoreNumberSig = py::Signature<"CoreGraph", "core_number($self)",
    "Core numbers in node order, or `None` if the graph has self-loops.">;
using IsBipartiteSig = py::Signature<"CoreGraph", "is_bipartite($self)">;
using GreedyColorSig = py::Signature<"CoreGraph", "greedy_color($self)",
    "`greedy_color` (largest_first): processing order and each node's color.">;
using LabelPropagationSig = py::Signature<"CoreGraph", "label_propagation($self, order)",
    "Final labels of `label_propagation_communities`, visiting `order`.">;
using KruskalSig = py::Signature<"CoreGraph", "kruskal($self, weight=None, maximum=False)",
    "Kruskal's spanning forest: kept edges as `(us, vs)` in yield order.">;

TAMSEL_METHOD_NOARGS(method_core_number) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto cores = py::without_gil([&] { return structure::core_number(g); });
    if (!cores) return py::none().release();
    return py::list_of_u32(*cores).release();
  });
}

TAMSEL_METHOD_NOARGS(method_is_bipartite) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    return py::new_bool(py::without_gil([&] { return structure::is_bipartite(g); })).release();
  });
}

TAMSEL_METHOD_NOARGS(method_greedy_color) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    const Vec<std::uint64_t> degrees = g.degrees();
    auto r = py::without_gil([&] { return structure::greedy_color(g.out, degrees); });
    return py::pair_of_u32_lists(r.order, r.colors).release();
  });
}

TAMSEL_METHOD(method_label_propagation) {
  return py::frame([&] {
    auto a = LabelPropagationSig::bind(args, nargs, kwnames);
    auto order = py::to_u32_list(a[0], "order");
    const auto& g = graph_of(self);
    order = py::unwrap(g.sources_or_all(std::move(order)));
    auto labels = py::unwrap(py::without_gil([&] { return structure::label_propagation(g.out, order); }));
    return py::list_of_u32(labels).release();
  });
}

TAMSEL_METHOD(method_kruskal) {
  return py::frame([&] {
    auto a = KruskalSig::bind(args, nargs, kwnames);
    const auto weight = py::to_opt_name(a[0], "weight");
    const bool maximum = py::to_flag_or(a[1], "maximum", false);
    const auto& g = graph_of(self);
    const auto column = py::unwrap(g.weight_slice(weight, false));
    auto forest = py::unwrap(py::without_gil([&] { return structure::kruskal(g, column, maximum); }));
    return py::pair_of_u32_lists(forest.us, forest.vs).release();
  });
}

}  // namespace

const PyMethodDef row_core_number = CoreNumberSig::row<method_core_number>();
const PyMethodDef row_is_bipartite = IsBipartiteSig::row<method_is_bipartite>();
const PyMethodDef row_greedy_color = GreedyColorSig::row<method_greedy_color>();
const PyMethodDef row_label_propagation = LabelPropagationSig::row<method_label_propagation>();
const PyMethodDef row_kruskal = KruskalSig::row<method_kruskal>();

}  // namespace tamsel::lib
