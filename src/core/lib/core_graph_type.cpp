// The CoreGraph class object: a garbage-collector-aware heap type that cannot
// be instantiated or subclassed from Python, holding one graph::CoreGraph
// after the object header. Its method table lists the methods in the order
// of the class's documented table.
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

PyMethodDef METHODS[] = {
    TAMSEL_ROW_NOARGS("__reduce__", method_reduce,
                      "__reduce__($self)\n--\n\nPickle support: NetworkX keeps converted graphs in the original\n"
                      "graph's cache, so they must survive `pickle` and `copy.deepcopy`."),
    TAMSEL_ROW("load_exact_pred", method_load_exact_pred,
               "load_exact_pred($self, nodes, index, pred, weight_attrs, multigraph=False)\n--\n\n"),
    TAMSEL_ROW_NOARGS("has_exact_pred", method_has_exact_pred, "has_exact_pred($self)\n--\n\n"),
    TAMSEL_ROW_NOARGS("is_native", method_is_native,
                      "is_native($self)\n--\n\nBuilt natively (not converted from a NetworkX graph)."),
    TAMSEL_ROW("neighbors", method_neighbors,
               "neighbors($self, v)\n--\n\nNeighbors of `v` (successors for directed graphs), in NetworkX order."),
    TAMSEL_ROW("predecessors", method_predecessors, "predecessors($self, v)\n--\n\n"),
    TAMSEL_ROW("has_edge", method_has_edge, "has_edge($self, u, v)\n--\n\n"),
    TAMSEL_ROW_NOARGS("degrees", method_degrees,
                      "degrees($self)\n--\n\nNetworkX degrees: self-loops count twice; directed = in + out."),
    TAMSEL_ROW_NOARGS("edges_in_order", method_edges_in_order,
                      "edges_in_order($self)\n--\n\nEdges in `G.edges` order: `(u, v, edge id or None)` positions. For\n"
                      "undirected graphs each edge once, from its earlier endpoint."),
    TAMSEL_ROW_NOARGS("native_edges", method_native_edges,
                      "native_edges($self)\n--\n\nNative graphs: edges in insertion order, and each attribute's\n"
                      "`(name, values, kinds)` per edge (kinds: 0 absent, 1 int, 2 float,\n3 None, 4 bool)."),
    TAMSEL_ROW_NOARGS("attribute_names", method_attribute_names, "attribute_names($self)\n--\n\n"),
    TAMSEL_ROW_NOARGS("number_of_edges", method_number_of_edges, "number_of_edges($self)\n--\n\n"),
    TAMSEL_ROW("weight_info", method_weight_info,
               "weight_info($self, attr=None)\n--\n\n`(all_int, has_hidden)` for an edge attribute (unit weights: `(True, False)`)."),
    TAMSEL_ROW("weight_mixed", method_weight_mixed,
               "weight_mixed($self, attr=None)\n--\n\nWhether an edge attribute mixes int and float values."),
    TAMSEL_ROW("bfs_lengths", method_bfs_lengths, "bfs_lengths($self, source, cutoff)\n--\n\n"),
    TAMSEL_ROW("dijkstra_lengths", method_dijkstra_lengths,
               "dijkstra_lengths($self, source, weight=None, cutoff=None)\n--\n\n"),
    TAMSEL_ROW("betweenness", method_betweenness, "betweenness($self, weight=None, endpoints=False, sources=None)\n--\n\n"),
    TAMSEL_ROW("pagerank", method_pagerank,
               "pagerank($self, alpha, personalization, max_iter, tol, nstart, weight, dangling, return_previous=False)"
               "\n--\n\nPageRank scores in node order, or `None` if it didn't converge."),
    TAMSEL_ROW("bfs_stats", method_bfs_stats,
               "bfs_stats($self, sources=None, reverse=False)\n--\n\n"
               "`(reached, total distance, max distance)` per source, by bit-parallel BFS."),
    TAMSEL_ROW("dijkstra_stats", method_dijkstra_stats,
               "dijkstra_stats($self, weight, sources=None)\n--\n\n"
               "Per source `(reached, max distance)` or `None` on a negative cycle,\n"
               "plus the NetworkX-ordered sum of all distances (`None` on any error)."),
    TAMSEL_ROW("bfs_many", method_bfs_many,
               "bfs_many($self, sources, cutoff)\n--\n\nBFS orders and levels for each source (parallel)."),
    TAMSEL_ROW("dijkstra_many", method_dijkstra_many,
               "dijkstra_many($self, sources, weight=None, cutoff=None)\n--\n\n"
               "Dijkstra orders and distances per source, `None` on a negative cycle."),
    TAMSEL_ROW("triangle_counts", method_triangle_counts,
               "triangle_counts($self, nodes=None, successors_only=False)\n--\n\n"
               "`(t, d, db)` triangle counts per node (see `cluster::triangle_counts`),\n"
               "for `nodes` or every node. `successors_only` counts a directed graph\n"
               "with the undirected formula over its successors."),
    TAMSEL_ROW("eigenvector", method_eigenvector,
               "eigenvector($self, order, x0, weight, max_iter, tol, hypot, compensated_sum)\n--\n\n"
               "`eigenvector_centrality` from the normalized start vector `x0` (by\n"
               "node position), iterating nodes in `order`; `hypot` is Python's\n"
               "`math.hypot`. `None` if it doesn't converge."),
    TAMSEL_ROW("katz", method_katz,
               "katz($self, order, alpha, beta, weight, max_iter, tol, compensated_sum)\n--\n\n"
               "`katz_centrality` before normalization, with scalar `beta` and a\n"
               "zero start vector. `None` if it doesn't converge."),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef GETSET[] = {
    {"directed", get_directed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(clear)},
    {Py_mp_length, reinterpret_cast<void*>(length)},
    {Py_tp_methods, METHODS},
    {Py_tp_getset, GETSET},
    {0, nullptr},
};

PyType_Spec SPEC = {
    "tamsel._core.CoreGraph",
    static_cast<int>(sizeof(CoreGraphObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    SLOTS,
};

}  // namespace

PyObject* core_graph_type() {
  static PyObject* type = nullptr;  // once per process, under the interpreter lock
  if (!type) type = PyType_FromSpec(&SPEC);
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
