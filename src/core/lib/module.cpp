// The module entry: PyInit__core returns the module definition for
// multi-phase initialisation; the exec step registers the two classes and
// the module functions, each name appended to __all__ before it is set.
// There is no other import-time work (the worker pool is made on first use).
#include "lib/build_graph.h"
#include "lib/native_builders.h"
#include "lib/py_sum.h"
#include "lib/rx_methods.h"
#include "lib/serialize_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {


// Appends `name` to __all__ (made when absent), then sets the attribute.
// Steals `value`.
int add(PyObject* module, const char* name, PyObject* value) {
  if (!value) return -1;
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  if (!all) {
    PyErr_Clear();
    all = PyList_New(0);
    if (!all || PyObject_SetAttrString(module, "__all__", all) < 0) {
      Py_XDECREF(all);
      Py_DECREF(value);
      return -1;
    }
  }
  PyObject* text = PyUnicode_FromString(name);
  int rc = text ? PyList_Append(all, text) : -1;
  Py_XDECREF(text);
  Py_DECREF(all);
  if (rc == 0) rc = PyObject_SetAttrString(module, name, value);
  Py_DECREF(value);
  return rc;
}

int exec(PyObject* module) {
  PyObject* graph_type = core_graph_type();
  if (add(module, "CoreGraph", Py_XNewRef(graph_type)) < 0) return -1;
  PyObject* paths_type = all_paths_type();
  if (add(module, "AllPaths", Py_XNewRef(paths_type)) < 0) return -1;
  PyObject* module_name = PyModule_GetNameObject(module);
  if (!module_name) return -1;
  // The module functions in registration order, one row each, made from
  // the function's signature and its wrapper.
  static PyMethodDef functions[] = {
      BuildGraphSig::row<build_graph>(),   CoreGraphFromBytesSig::row<core_graph_from_bytes>(),
      BuildNativeSig::row<build_native>(), BuildNativeArraysSig::row<build_native_arrays>(),
      BuildRxSig::row<build_rx>(),         PySumSig::row<py_sum>(),
      {nullptr, nullptr, 0, nullptr},
  };
  int rc = 0;
  for (PyMethodDef* def = functions; def->ml_name && rc == 0; ++def)
    rc = add(module, def->ml_name, PyCFunction_NewEx(def, module, module_name));
  Py_DECREF(module_name);
  return rc;
}

PyModuleDef_Slot SLOTS[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec)},
    {0, nullptr},
};

PyModuleDef MODULE = {
    PyModuleDef_HEAD_INIT, "_core", "", 0, nullptr, SLOTS, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace tamsel::lib

extern "C" PyMODINIT_FUNC PyInit__core() { return PyModuleDef_Init(&tamsel::lib::MODULE); }
