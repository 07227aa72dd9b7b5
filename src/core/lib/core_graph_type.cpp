// The CoreGraph class object: a garbage-collector-aware heap type that cannot
// be instantiated or subclassed from Python, holding one graph::CoreGraph
// after the object header. Its method table is the one ordered list of the
// class's methods, in the order of its documented table; each row is made
// here from the signature and wrapper that the method's file declares in
// its header, so no wrapper depends on the list.
#include <new>

#include "lib/accessors.h"
#include "lib/centrality_methods.h"
#include "lib/cluster_methods.h"
#include "lib/directed_methods.h"
#include "lib/distance_methods.h"
#include "lib/exact_pred.h"
#include "lib/link_analysis_methods.h"
#include "lib/paths_methods.h"
#include "lib/rx_methods.h"
#include "lib/serialize_methods.h"
#include "lib/spectral_methods.h"
#include "lib/structure_methods.h"
#include "lib/traversal_methods.h"
#include "lib/objects.h"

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
  // The one ordered list of CoreGraph's methods: one row per method, each
  // made from the method's signature and its wrapper.
  static PyMethodDef methods[] = {
      ReduceSig::row<reduce>(),
      LoadExactPredSig::row<load_exact_pred>(),
      HasExactPredSig::row<has_exact_pred>(),
      IsNativeSig::row<is_native>(),
      NeighborsSig::row<neighbors>(),
      PredecessorsSig::row<predecessors>(),
      HasEdgeSig::row<has_edge>(),
      DegreesSig::row<degrees>(),
      EdgesInOrderSig::row<edges_in_order>(),
      NativeEdgesSig::row<native_edges>(),
      AttributeNamesSig::row<attribute_names>(),
      NumberOfEdgesSig::row<number_of_edges>(),
      WeightInfoSig::row<weight_info>(),
      WeightMixedSig::row<weight_mixed>(),
      BfsLengthsSig::row<bfs_lengths>(),
      DijkstraLengthsSig::row<dijkstra_lengths>(),
      ConnectedComponentsSig::row<connected_components>(),
      BetweennessSig::row<betweenness>(),
      EdgeBetweennessSig::row<edge_betweenness>(),
      ClosenessSig::row<closeness>(),
      PagerankSig::row<pagerank>(),
      BfsStatsSig::row<bfs_stats>(),
      DijkstraStatsSig::row<dijkstra_stats>(),
      BfsManySig::row<bfs_many>(),
      DijkstraManySig::row<dijkstra_many>(),
      BfsTreeSig::row<bfs_tree>(),
      DijkstraTreeSig::row<dijkstra_tree>(),
      DijkstraPathSig::row<dijkstra_path>(),
      ReachableSig::row<reachable>(),
      TriangleCountsSig::row<triangle_counts>(),
      CoreNumberSig::row<core_number>(),
      IsBipartiteSig::row<is_bipartite>(),
      EigenvectorSig::row<eigenvector>(),
      KatzSig::row<katz>(),
      HarmonicSig::row<harmonic>(),
      BidirectionalDijkstraSig::row<bidirectional_dijkstra>(),
      BfsEdgesSig::row<bfs_edges>(),
      DfsForwardSig::row<dfs_forward>(),
      GreedyColorSig::row<greedy_color>(),
      LabelPropagationSig::row<label_propagation>(),
      KruskalSig::row<kruskal>(),
      AllShortestPathsSig::row<all_shortest_paths>(),
      BidirectionalBfsSig::row<bidirectional_bfs>(),
      BfsTreeManySig::row<bfs_tree_many>(),
      DijkstraTreeManySig::row<dijkstra_tree_many>(),
      RxSccSig::row<rx_scc>(),
      RxToposortSig::row<rx_toposort>(),
      RxDijkstraSig::row<rx_dijkstra>(),
      StronglyConnectedComponentsSig::row<strongly_connected_components>(),
      WeaklyConnectedComponentsSig::row<weakly_connected_components>(),
      IndegreesAfterSig::row<indegrees_after>(),
      TopologicalGenerationsSig::row<topological_generations>(),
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
