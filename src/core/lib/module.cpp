// The module entry: PyInit__core returns the module definition for
// multi-phase initialisation; the exec step registers the two classes and
// the module functions, each name appended to __all__ before it is set.
// There is no other import-time work (the worker pool is made on first use).
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

PyMethodDef FUNCTIONS[] = {
    TAMSEL_ROW("build_graph", fn_build_graph,
               "build_graph(nodes, index, succ, directed, weight_attrs, multigraph=False)\n--\n\n"
               "Build a `CoreGraph` from NetworkX internals.\n\n"
               "`nodes` is `list(G)`, `index` maps node -> position in `nodes`, `succ` is\n"
               "`G._adj`, and `weight_attrs` is a list of `(attribute name, default)`."),
    TAMSEL_ROW("_core_graph_from_bytes", fn_core_graph_from_bytes, "_core_graph_from_bytes(data)\n--\n\n"),
    TAMSEL_ROW("build_native", fn_build_native,
               "build_native(edges, nodes, directed, weight)\n--\n\n"
               "Build from Python edges. Returns the graph, the node list and the\n"
               "node -> position dict.\n\n"
               "Each edge is `(u, v)`, `(u, v, weight)` (stored under `weight`) or\n"
               "`(u, v, {attr: value})`. `nodes`, if given, are added first, in order."),
    TAMSEL_ROW("build_native_arrays", fn_build_native_arrays,
               "build_native_arrays(src, dst, weights, num_nodes, directed, weight)\n--\n\n"
               "Build from raw little-endian arrays: `src`/`dst` int64 node positions and\n"
               "optional float64 `weights`. Nodes are `0..num_nodes`."),
    TAMSEL_ROW("_py_sum", fn_py_sum, "_py_sum(values, compensated)\n--\n\nCPython's float `sum()` (exposed for tests)."),
    {nullptr, nullptr, 0, nullptr},
};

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
  int rc = 0;
  for (PyMethodDef* def = FUNCTIONS; def->ml_name && rc == 0; ++def)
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
