// The two class objects of the module, CoreGraph and AllPaths: their
// layouts, creation once per process, and access to the native value of an
// instance. The method tables live in core_graph_type.cpp.
#pragma once

#include <atomic>

#include "graph/core_graph.h"
#include "py/bind.h"
#include "py/convert.h"

namespace tamsel::lib {

struct CoreGraphObject {
  PyObject_HEAD
  graph::CoreGraph graph;
};

// The class objects, made on first use (under the interpreter lock); null
// with an exception set on failure.
PyObject* core_graph_type();
PyObject* all_paths_type();

inline const graph::CoreGraph& graph_of(PyObject* self) {
  return reinterpret_cast<CoreGraphObject*>(self)->graph;
}

// A new CoreGraph object holding `g`.
py::Ref wrap_graph(graph::CoreGraph&& g);

// Checks a position against the node count: IndexError "node index out of
// range" at or beyond it.
inline std::uint32_t checked_position(const graph::CoreGraph& g, std::uint64_t v) {
  if (v >= g.n) py::raise(PyExc_IndexError, NODE_OUT_OF_RANGE);
  return static_cast<std::uint32_t>(v);
}

}  // namespace tamsel::lib

// The C signature of a method with parameters (fast call with keywords) and
// of one without.
#define TAMSEL_METHOD(fn) \
  PyObject* fn(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept
#define TAMSEL_METHOD_NOARGS(fn) PyObject* fn(PyObject* self, [[maybe_unused]] PyObject* unused) noexcept
#define TAMSEL_FUNCTION(fn) \
  PyObject* fn([[maybe_unused]] PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept
