// Declarations of the Python methods of CoreGraph and the module functions,
// one family per source file of lib/. Each is a thin wrapper: bind, convert,
// check, run the algorithm without the lock, build the result.
#pragma once

#include "lib/objects.h"

namespace tamsel::lib {

// Module functions.
TAMSEL_FUNCTION(fn_build_graph);
TAMSEL_FUNCTION(fn_core_graph_from_bytes);  // serialize.cpp
TAMSEL_FUNCTION(fn_build_native);         // native_builders.cpp
TAMSEL_FUNCTION(fn_build_native_arrays);  // native_builders.cpp
TAMSEL_FUNCTION(fn_py_sum);               // py_sum.cpp

// Pickling (serialize.cpp) and the exact predecessor order (exact_pred.cpp).
TAMSEL_METHOD_NOARGS(method_reduce);
TAMSEL_METHOD(method_load_exact_pred);

// Graph accessors (accessors.cpp).
TAMSEL_METHOD_NOARGS(method_has_exact_pred);
TAMSEL_METHOD_NOARGS(method_is_native);
TAMSEL_METHOD(method_neighbors);
TAMSEL_METHOD(method_predecessors);
TAMSEL_METHOD(method_has_edge);
TAMSEL_METHOD_NOARGS(method_degrees);
TAMSEL_METHOD_NOARGS(method_edges_in_order);
TAMSEL_METHOD_NOARGS(method_native_edges);
TAMSEL_METHOD_NOARGS(method_attribute_names);
TAMSEL_METHOD_NOARGS(method_number_of_edges);
TAMSEL_METHOD(method_weight_info);
TAMSEL_METHOD(method_weight_mixed);

// BFS levels and Dijkstra distances from one or many sources (shortest_lengths.cpp).
TAMSEL_METHOD(method_bfs_lengths);
TAMSEL_METHOD(method_dijkstra_lengths);
TAMSEL_METHOD(method_dijkstra_stats);
TAMSEL_METHOD(method_bfs_many);
TAMSEL_METHOD(method_dijkstra_many);

// Betweenness (centrality_methods.cpp) and PageRank (link_analysis_methods.cpp).
TAMSEL_METHOD(method_betweenness);
TAMSEL_METHOD(method_pagerank);

// Eigenvector and Katz (spectral_methods.cpp), triangle counts (cluster_methods.cpp).
TAMSEL_METHOD(method_eigenvector);
TAMSEL_METHOD(method_katz);
TAMSEL_METHOD(method_triangle_counts);

// BFS statistics (distance_methods.cpp).
TAMSEL_METHOD(method_bfs_stats);

}  // namespace tamsel::lib
