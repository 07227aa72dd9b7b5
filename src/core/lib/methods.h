// The method-table rows of CoreGraph and of the module functions, one per
// Python callable. Each family's <family>_methods.cpp states its callables'
// signatures and defines their rows; core_graph_type.cpp and module.cpp list
// the rows in table order. Each wrapper is thin: bind, convert, check, run
// the algorithm without the lock, build the result.
#pragma once

#include "lib/objects.h"
#include "py/signature.h"

namespace tamsel::lib {

// Module functions: build_graph.cpp, serialize.cpp, native_builders.cpp,
// py_sum.cpp.
extern const PyMethodDef row_build_graph;
extern const PyMethodDef row_core_graph_from_bytes;
extern const PyMethodDef row_build_native;
extern const PyMethodDef row_build_native_arrays;
extern const PyMethodDef row_build_rx;  // rx_methods.cpp
extern const PyMethodDef row_py_sum;

// Pickling (serialize.cpp) and the exact predecessor order (exact_pred.cpp).
extern const PyMethodDef row_reduce;
extern const PyMethodDef row_load_exact_pred;

// Graph accessors (accessors.cpp).
extern const PyMethodDef row_has_exact_pred;
extern const PyMethodDef row_is_native;
extern const PyMethodDef row_neighbors;
extern const PyMethodDef row_predecessors;
extern const PyMethodDef row_has_edge;
extern const PyMethodDef row_degrees;
extern const PyMethodDef row_edges_in_order;
extern const PyMethodDef row_native_edges;
extern const PyMethodDef row_attribute_names;
extern const PyMethodDef row_number_of_edges;
extern const PyMethodDef row_weight_info;
extern const PyMethodDef row_weight_mixed;

// Traversal (traversal_methods.cpp).
extern const PyMethodDef row_bfs_lengths;
extern const PyMethodDef row_dijkstra_lengths;
extern const PyMethodDef row_bfs_many;
extern const PyMethodDef row_connected_components;
extern const PyMethodDef row_bfs_edges;
extern const PyMethodDef row_dfs_forward;

// Paths (paths_methods.cpp).
extern const PyMethodDef row_bfs_tree;
extern const PyMethodDef row_reachable;
extern const PyMethodDef row_bidirectional_dijkstra;
extern const PyMethodDef row_bidirectional_bfs;
extern const PyMethodDef row_bfs_tree_many;

// Distance (distance_methods.cpp).
extern const PyMethodDef row_bfs_stats;
extern const PyMethodDef row_dijkstra_stats;
extern const PyMethodDef row_dijkstra_many;

// Paths (paths_methods.cpp): Dijkstra trees and paths; all shortest paths.
extern const PyMethodDef row_dijkstra_tree;
extern const PyMethodDef row_dijkstra_path;
extern const PyMethodDef row_all_shortest_paths;
extern const PyMethodDef row_dijkstra_tree_many;

// Centrality (centrality_methods.cpp).
extern const PyMethodDef row_betweenness;
extern const PyMethodDef row_edge_betweenness;
extern const PyMethodDef row_closeness;
extern const PyMethodDef row_harmonic;

// Link analysis (link_analysis_methods.cpp).
extern const PyMethodDef row_pagerank;

// Structure (structure_methods.cpp).
extern const PyMethodDef row_core_number;
extern const PyMethodDef row_is_bipartite;
extern const PyMethodDef row_greedy_color;
extern const PyMethodDef row_label_propagation;
extern const PyMethodDef row_kruskal;

// Searches in rustworkx order (rx_methods.cpp).
extern const PyMethodDef row_rx_scc;
extern const PyMethodDef row_rx_toposort;
extern const PyMethodDef row_rx_dijkstra;

// Directed components and topological generations (directed_methods.cpp).
extern const PyMethodDef row_strongly_connected_components;
extern const PyMethodDef row_weakly_connected_components;
extern const PyMethodDef row_indegrees_after;
extern const PyMethodDef row_topological_generations;

// Triangle counts (cluster_methods.cpp).
extern const PyMethodDef row_triangle_counts;

// Eigenvector and Katz centrality (spectral_methods.cpp).
extern const PyMethodDef row_eigenvector;
extern const PyMethodDef row_katz;

}  // namespace tamsel::lib
