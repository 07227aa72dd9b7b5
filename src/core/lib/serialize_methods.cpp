// Pickling: CoreGraph.__reduce__ pairs the module function
// _core_graph_from_bytes with the graph's serialized bytes, and that function
// reads them back. Both keep the interpreter lock for the whole call; the
// byte format itself lives in serialize/.
#include "lib/serialize_methods.h"
#include "lib/objects.h"
#include "serialize/serialize.h"

namespace tamsel::lib {
PyObject* reduce(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    // Looked up by its fixed name on every call, so that unpickling finds the
    // function wherever the module was loaded from.
    py::Ref module = py::own(PyImport_ImportModule("tamsel._core"));
    py::Ref reader = py::own(PyObject_GetAttrString(module.get(), "_core_graph_from_bytes"));
    const Vec<std::uint8_t> data = serialize::to_bytes(graph_of(self));
    py::Ref bytes = py::new_bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    py::Ref args = py::tuple_of({bytes.release()});
    return py::tuple_of({reader.release(), args.release()}).release();
  });
}

PyObject* core_graph_from_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = CoreGraphFromBytesSig::bind(args, nargs, kwnames);
    const std::string_view data = a.to<0>(py::to_bytes);
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return wrap_graph(py::unwrap(serialize::from_bytes(raw))).release();
  });
}

}  // namespace tamsel::lib
