// The directed family's Python methods: weakly and strongly connected
// components, topological generations (run without the lock) and
// indegrees_after (which keeps the lock for the whole call).
#include "algorithms/directed/directed.h"
#include "lib/component_lists.h"
#include "lib/directed_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

namespace directed = algorithms::directed;

}  // namespace

// Only the outgoing rows and the node count go into the search, which touches no Python object and
// so can run unlocked. The result stays native until the lock is held again, because
// component_lists allocates Python lists: parts {0, 2} and {1} become [[0, 2], [1]].
PyObject* strongly_connected_components(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return directed::strongly_connected_components(g.out, g.n); });
    return component_lists(r).release();
  });
}

PyObject* weakly_connected_components(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return directed::weakly_connected_components(g); });
    return component_lists(r).release();
  });
}

PyObject* indegrees_after(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = IndegreesAfterSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    // The Python list is copied into native integers first; unwrap then raises if the algorithm
    // refuses them.
    const auto processed = a.to<0>(py::to_u32_list);
    const auto counts = py::unwrap(directed::indegrees_after(g, processed));
    return py::list_of_u64(counts).release();
  });
}

PyObject* topological_generations(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    auto r = py::without_gil([&] { return directed::topological_generations(g); });
    // A cycle is reported through the flag beside the generations, not as an exception, so callers
    // must test has_cycle before relying on the list.
    py::Ref generations = component_lists(r.generations);
    py::Ref has_cycle = py::new_bool(r.has_cycle);
    return py::tuple_of({generations.release(), has_cycle.release()}).release();
  });
}

}  // namespace tamsel::lib
