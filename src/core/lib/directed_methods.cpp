// The directed family's Python methods: weakly and strongly connected
// components, topological generations (run without the lock) and
// indegrees_after (which keeps the lock for the whole call).
#include "algorithms/directed.h"
#include "lib/component_lists.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

namespace directed = algorithms::directed;

using StronglyConnectedComponentsSig = py::Signature<"CoreGraph", "strongly_connected_components($self)">;
using WeaklyConnectedComponentsSig = py::Signature<"CoreGraph", "weakly_connected_components($self)">;
using IndegreesAfterSig = py::Signature<"CoreGraph", "indegrees_after($self, processed)",
    "In-degrees left after removing the out-edges of `processed` nodes:\n"
    "the state of `nx.topological_generations` after those generations.">;
using TopologicalGenerationsSig =
    py::Signature<"CoreGraph", "topological_generations($self)", "`(generations, has_cycle)`">;

TAMSEL_METHOD_NOARGS(method_strongly_connected_components) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return directed::strongly_connected_components(g.out, g.n); });
    return component_lists(r).release();
  });
}

TAMSEL_METHOD_NOARGS(method_weakly_connected_components) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return directed::weakly_connected_components(g); });
    return component_lists(r).release();
  });
}

TAMSEL_METHOD(method_indegrees_after) {
  return py::frame([&] {
    auto a = IndegreesAfterSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const auto processed = py::to_u32_list(a[0], "processed");
    const auto counts = py::unwrap(directed::indegrees_after(g, processed));
    return py::list_of_u64(counts).release();
  });
}

TAMSEL_METHOD_NOARGS(method_topological_generations) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return directed::topological_generations(g); });
    py::Ref generations = component_lists(r.generations);
    py::Ref has_cycle = py::new_bool(r.has_cycle);
    return py::tuple_of({generations.release(), has_cycle.release()}).release();
  });
}

}  // namespace

const PyMethodDef row_strongly_connected_components =
    StronglyConnectedComponentsSig::row<method_strongly_connected_components>();
const PyMethodDef row_weakly_connected_components =
    WeaklyConnectedComponentsSig::row<method_weakly_connected_components>();
const PyMethodDef row_indegrees_after = IndegreesAfterSig::row<method_indegrees_after>();
const PyMethodDef row_topological_generations = TopologicalGenerationsSig::row<method_topological_generations>();

}  // namespace tamsel::lib
