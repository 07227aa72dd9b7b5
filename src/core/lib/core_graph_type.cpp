// The CoreGraph class object: a garbage-collector-aware heap type that cannot
// be instantiated or subclassed from Python, holding one graph::CoreGraph
// after the object header. Its method table lists the rows of the family
// files in the order of the class's documented table.
#include <new>

#include "lib/methods.h"

namespace tamsel::lib {
namespace {

int traverse(PyObject*, visitproc, void*) { return 0; }  // holds no Python object
int clear(PyObject*) { return 0; }

void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  reinterpret_cast<CoreGraphObject*>(self)->graph.~CoreGraph();
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

Py_ssize_t length(PyObject* self) {
  return py::frame<Py_ssize_t>(-1, [&]() -> Py_ssize_t {
    const std::uint64_t n = graph_of(self).n;
    if (n > static_cast<std::uint64_t>(PY_SSIZE_T_MAX)) py::raise(ErrorValue{ErrorKind::OverflowNoArgs, {}});
    return static_cast<Py_ssize_t>(n);
  });
}

PyObject* get_directed(PyObject* self, void*) {
  return py::frame([&] { return py::new_bool(graph_of(self).directed).release(); });
}


PyGetSetDef GETSET[] = {
    {"directed", get_directed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* make_type() {
  // The rows are defined in the family files; they are all initialised once
  // the module is loaded, before the type is first made.
  static PyMethodDef methods[] = {
      row_reduce,
      row_load_exact_pred,
      row_has_exact_pred,
      row_is_native,
      row_neighbors,
      row_predecessors,
      row_has_edge,
      row_degrees,
      row_edges_in_order,
      row_native_edges,
      row_attribute_names,
      row_number_of_edges,
      row_weight_info,
      row_weight_mixed,
      row_bfs_lengths,
      row_dijkstra_lengths,
      row_connected_components,
      row_betweenness,
      row_edge_betweenness,
      row_closeness,
      row_pagerank,
      row_bfs_stats,
      row_dijkstra_stats,
      row_bfs_many,
      row_dijkstra_many,
      row_bfs_tree,
      row_dijkstra_tree,
      row_dijkstra_path,
      row_reachable,
      row_triangle_counts,
      row_core_number,
      row_is_bipartite,
      row_eigenvector,
      row_katz,
      row_harmonic,
      row_bidirectional_dijkstra,
      row_bfs_edges,
      row_dfs_forward,
      row_greedy_color,
      row_label_propagation,
      row_kruskal,
      row_all_shortest_paths,
      row_bidirectional_bfs,
      row_bfs_tree_many,
      row_dijkstra_tree_many,
      row_rx_scc,
      row_rx_toposort,
      row_rx_dijkstra,
      row_strongly_connected_components,
      row_weakly_connected_components,
      row_indegrees_after,
      row_topological_generations,
      {nullptr, nullptr, 0, nullptr},
  };
  static PyType_Slot slots[] = {
      {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
      {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
      {Py_tp_clear, reinterpret_cast<void*>(clear)},
      {Py_mp_length, reinterpret_cast<void*>(length)},
      {Py_tp_methods, methods},
      {Py_tp_getset, GETSET},
      {0, nullptr},
  };
  static PyType_Spec spec = {
      "tamsel._core.CoreGraph",
      static_cast<int>(sizeof(CoreGraphObject)),
      0,
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_DISALLOW_INSTANTIATION,
      slots,
  };
  return PyType_FromSpec(&spec);
}

}  // namespace

PyObject* core_graph_type() {
  static PyObject* type = nullptr;  // once per process, under the interpreter lock
  if (!type) type = make_type();
  return type;
}

py::Ref wrap_graph(graph::CoreGraph&& g) {
  auto* type = reinterpret_cast<PyTypeObject*>(py::check(core_graph_type()));
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  py::Ref obj = py::own(alloc(type, 0));
  new (&reinterpret_cast<CoreGraphObject*>(obj.get())->graph) graph::CoreGraph(std::move(g));
  return obj;
}

}  // namespace tamsel::lib
