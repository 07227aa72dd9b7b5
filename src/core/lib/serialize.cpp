// Pickling: CoreGraph.__reduce__ pairs the module function
// _core_graph_from_bytes with the graph's serialized bytes, and that function
// reads them back. Both keep the interpreter lock for the whole call; the
// byte format itself lives in serialize/.
#include "lib/methods.h"
#include "serialize/serialize.h"

namespace tamsel::lib {
namespace {

constexpr const char* DATA_PARAM[] = {"data"};
constexpr py::Signature FROM_BYTES{"_core_graph_from_bytes", DATA_PARAM, 1, 1};

}  // namespace

TAMSEL_METHOD_NOARGS(method_reduce) {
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

TAMSEL_FUNCTION(fn_core_graph_from_bytes) {
  return py::frame([&] {
    auto a = py::bind_args<1>(FROM_BYTES, args, nargs, kwnames);
    const std::string_view data = py::to_bytes(a[0], "data");
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return wrap_graph(py::unwrap(serialize::from_bytes(raw))).release();
  });
}

}  // namespace tamsel::lib
