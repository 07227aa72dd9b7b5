// Pickling: CoreGraph.__reduce__ pairs the module function
// _core_graph_from_bytes with the graph's serialized bytes, and that function
// reads them back. Both keep the interpreter lock for the whole call; the
// byte format itself lives in serialize/.
#include "lib/methods.h"
#include "serialize/serialize.h"

namespace tamsel::lib {
namespace {

using ReduceSig = py::Signature<"CoreGraph", "__reduce__($self)",
    "Pickle support: NetworkX keeps converted graphs in the original\n"
    "graph's cache, so they must survive `pickle` and `copy.deepcopy`.">;
using CoreGraphFromBytesSig = py::Signature<"", "_core_graph_from_bytes(data)">;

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
    auto a = CoreGraphFromBytesSig::bind(args, nargs, kwnames);
    const std::string_view data = py::to_bytes(a[0], "data");
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return wrap_graph(py::unwrap(serialize::from_bytes(raw))).release();
  });
}

}  // namespace

const PyMethodDef row_reduce = ReduceSig::row<method_reduce>();
const PyMethodDef row_core_graph_from_bytes = CoreGraphFromBytesSig::row<fn_core_graph_from_bytes>();

}  // namespace tamsel::lib
