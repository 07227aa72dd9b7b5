// The AllPaths class object: a garbage-collector-aware heap type that cannot
// be instantiated or subclassed from Python. An instance holds the lazy
// iterator of all_shortest_paths and an atomic borrow flag.
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

struct AllPathsObject {
  PyObject_HEAD
  std::atomic<std::uintptr_t> borrow;  // 0 = free, all ones = in use
};

int traverse(PyObject*, visitproc, void*) { return 0; }
int clear(PyObject*) { return 0; }

void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

PyMethodDef METHODS[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot SLOTS[] = {
    {Py_tp_doc, const_cast<char*>("Lazy iterator over `all_shortest_paths` results (node positions).")},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(clear)},
    {Py_tp_methods, METHODS},
    {0, nullptr},
};

PyType_Spec SPEC = {
    "tamsel._core.AllPaths",
    static_cast<int>(sizeof(AllPathsObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    SLOTS,
};

}  // namespace

PyObject* all_paths_type() {
  static PyObject* type = nullptr;  // once per process, under the interpreter lock
  if (!type) type = PyType_FromSpec(&SPEC);
  return type;
}

}  // namespace tamsel::lib
