// The two class objects of the module, CoreGraph and AllPaths: the CoreGraph
// layout, creation once per process, access to the native value of a graph
// and new instances of both. The method tables and the AllPaths layout live
// in core_graph_type.cpp and all_paths_type.cpp.
#pragma once

#include <atomic>

#include "graph/core_graph.h"
#include "py/bind.h"
#include "py/convert.h"

namespace tamsel::algorithms::paths {
struct AllPaths;
}

namespace tamsel::lib {

struct CoreGraphObject {
  PyObject_HEAD graph::CoreGraph graph;
};

// The class objects, made on first use (under the interpreter lock); null
// with an exception set on failure.
PyObject* core_graph_type();
PyObject* all_paths_type();

inline const graph::CoreGraph& graph_of(PyObject* self) { return reinterpret_cast<CoreGraphObject*>(self)->graph; }

// A new CoreGraph object holding `g`.
py::Ref wrap_graph(graph::CoreGraph&& g);

// A new AllPaths object holding `walk` (all_paths_type.cpp).
py::Ref wrap_all_paths(algorithms::paths::AllPaths&& walk);

// Checks a position against the node count: IndexError "node index out of
// range" at or beyond it.
inline std::uint32_t checked_position(const graph::CoreGraph& g, std::uint64_t v) {
  if (v >= g.n) py::raise(PyExc_IndexError, NODE_OUT_OF_RANGE);
  return static_cast<std::uint32_t>(v);
}

}  // namespace tamsel::lib
