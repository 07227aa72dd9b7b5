// build_native and build_native_arrays, the Python side of native
// construction. build_native reads the caller's nodes, edge items and
// attribute values with the lock held (Python code may run at every hash,
// comparison and conversion) and feeds plain positions and values to the
// shared Builder. build_native_arrays only casts its arguments and hands the
// raw bytes to the pure builder; no Python object is read per edge. Both
// keep the interpreter lock for the whole call.
#include "lib/dict_walk.h"
#include "lib/native_builders.h"
#include "lib/objects.h"
#include "native/arrays.h"
#include "native/assemble.h"
#include "native/value.h"

namespace tamsel::lib {
namespace {

native::RawValue read_integer(PyObject* v) {
  // The interpreter's integer conversion (calls __index__); its error is
  // dropped and reported as a too large integer.
  const long long x = PyLong_AsLongLong(v);
  if (x == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return {native::RawValue::Shape::IntUnreadable};
  }
  return {native::RawValue::Shape::Int, x};
}

// The reading half of read_stored_value: what kind of number `v` is.
// None, then exactly bool, then int (subclasses too), then anything with
// __index__, then floats and objects with a dtype; anything else is refused.
native::RawValue read_raw_value(PyObject* v) {
  using Shape = native::RawValue::Shape;
  if (v == Py_None) return {Shape::None};
  if (PyBool_Check(v)) return {Shape::Bool, v == Py_True ? 1 : 0};
  if (PyLong_Check(v)) return read_integer(v);
  // An exact float has no __index__, so its fetch is skipped.
  if (!PyFloat_CheckExact(v)) {
    if (py::Ref index = py::attribute_or_null(v, "__index__")) return read_integer(v);
    if (!PyFloat_Check(v)) {
      py::Ref dtype = py::attribute_or_null(v, "dtype");
      if (!dtype) {
        py::Ref name = py::own(PyType_GetName(Py_TYPE(v)));
        py::raise(native::not_numeric(py::as_str(name.get())));
      }
    }
  }
  const double x = PyFloat_AsDouble(v);
  if (x == -1.0 && PyErr_Occurred()) throw py::Error{};
  return {Shape::Float, 0, x};
}

// A Python attribute value as the native graph stores it, or the native
// rule's refusal raised.
native::Value read_stored_value(PyObject* v) { return py::unwrap(native::stored_value(read_raw_value(v))); }

// Node positions in order of first appearance, as a list and a dict the
// caller receives. Nodes are told apart as dict keys (1, 1.0 and True are one
// node; the first form seen is kept). A node's hash or comparison is Python
// code that can reach the dict (gc.get_referrers) and change it, so the node
// objects and their count are kept where no Python code can reach them, the
// list is made only at the end, and every position read back from the dict
// is checked against the count: a changed dict is refused, never trusted.
struct NodeIds {
  py::Ref dict = py::own(PyDict_New());
  Vec<py::Ref> nodes;  // position -> node (owned)

  std::uint32_t of(PyObject* node) {
    std::uint64_t pos;
    if (PyObject* found = PyDict_GetItemWithError(dict.get(), node)) {
      pos = position(found);
    } else {
      if (PyErr_Occurred()) throw py::Error{};
      pos = nodes.size();
      if (pos > graph::MAX_NODES) py::raise(PyExc_ValueError, "too many nodes");
      if (node == Py_None) py::raise(PyExc_ValueError, "None cannot be a node");
      py::Ref value = py::new_u64(pos);
      if (PyDict_SetItem(dict.get(), node, value.get()) < 0) throw py::Error{};
      nodes.push_back(py::Ref::borrow(node));
    }
    // One entry per node: a lookup or insertion that ran code which added or
    // removed entries leaves another count.
    if (static_cast<std::uint64_t>(PyDict_Size(dict.get())) != nodes.size()) changed();
    return static_cast<std::uint32_t>(pos);
  }

  // The node list, in position order.
  py::Ref list() const {
    py::Ref l = py::own(PyList_New(static_cast<Py_ssize_t>(nodes.size())));
    for (std::size_t i = 0; i < nodes.size(); ++i)
      PyList_SetItem(l.get(), static_cast<Py_ssize_t>(i), py::Ref::borrow(nodes[i].get()).release());
    return l;
  }

 private:
  // The int stored for a node, which must be one of the positions handed out.
  std::uint64_t position(PyObject* found) const {
    if (auto x = py::exact_int_below(found, nodes.size())) return *x;
    changed();
  }

  [[noreturn]] static void changed() {
    py::raise(PyExc_ValueError, "the node dict was changed while the graph was built");
  }
};

// The entries of an attribute dict, walked with the dict's own iteration;
// a dict changed by a callback during the walk is an internal failure.
void set_attrs(native::Builder& builder, std::uint32_t edge, PyObject* d) {
  for_each_entry(d, [&](PyObject* key, PyObject* value) {
    if (!PyUnicode_Check(key)) py::raise(PyExc_TypeError, "edge attribute names must be strings");
    const native::Value x = read_stored_value(value);
    Py_ssize_t len = 0;
    const char* name = PyUnicode_AsUTF8AndSize(key, &len);
    if (!name) throw py::Error{};
    builder.set_attr(edge, std::string_view(name, static_cast<std::size_t>(len)), x.kind, x.value);
  });
}

}  // namespace

PyObject* build_native(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BuildNativeSig::bind(args, nargs, kwnames);
    PyObject* edges = a[0];
    PyObject* nodes = a[1];
    const bool directed = a.to<2>(py::to_flag);
    const std::string weight = a.to<3>(py::to_name);

    NodeIds ids;
    if (nodes != Py_None) {
      py::Ref it = py::own(PyObject_GetIter(nodes));
      while (PyObject* raw = PyIter_Next(it.get())) {
        py::Ref node = py::Ref::steal(raw);
        ids.of(node.get());
      }
      if (PyErr_Occurred()) throw py::Error{};
    }

    native::Builder builder(directed);
    py::Ref it = py::own(PyObject_GetIter(edges));
    while (PyObject* raw = PyIter_Next(it.get())) {
      py::Ref item = py::Ref::steal(raw);
      if (!PyTuple_Check(item.get())) item = py::own(PySequence_Tuple(item.get()));
      const Py_ssize_t len = PyTuple_Size(item.get());
      if (len != 2 && len != 3) {
        PyErr_Format(PyExc_ValueError, "edge tuple must have 2 or 3 items, got %zd", len);
        throw py::Error{};
      }
      const std::uint32_t u = ids.of(PyTuple_GetItem(item.get(), 0));
      const std::uint32_t v = ids.of(PyTuple_GetItem(item.get(), 1));
      // The edge exists from here on, also when its attributes fail.
      const std::uint32_t e = py::unwrap(builder.edge(u, v));
      if (len == 3) {
        PyObject* d = PyTuple_GetItem(item.get(), 2);
        if (PyDict_Check(d)) {
          set_attrs(builder, e, d);
        } else {
          const native::Value x = read_stored_value(d);
          builder.set_attr(e, weight, x.kind, x.value);
        }
      }
    }
    if (PyErr_Occurred()) throw py::Error{};

    py::Ref graph = wrap_graph(native::assemble(std::move(builder), ids.nodes.size()));
    return py::tuple_of({graph.release(), ids.list().release(), ids.dict.release()}).release();
  });
}

PyObject* build_native_arrays(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BuildNativeArraysSig::bind(args, nargs, kwnames);
    const std::string_view src = a.to<0>(py::to_bytes);
    const std::string_view dst = a.to<1>(py::to_bytes);
    const auto weights = a.to<2>(py::to_opt_bytes);
    const auto num_nodes = a.to<3>(py::to_opt_count);
    const bool directed = a.to<4>(py::to_flag);
    const std::string weight = a.to<5>(py::to_name);
    // The byte strings are the caller's arguments, alive for the call.
    graph::CoreGraph g = py::unwrap(native::build_arrays(src, dst, weights, num_nodes, directed, weight));
    return wrap_graph(std::move(g)).release();
  });
}

}  // namespace tamsel::lib
