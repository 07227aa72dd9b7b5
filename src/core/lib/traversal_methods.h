// The signatures of the traversal module's methods, and the declarations of
// their wrappers (defined in lib/traversal_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using BfsLengthsSig = py::Signature<"CoreGraph", "bfs_lengths($self, source, cutoff)">;
BfsLengthsSig::Wrapper bfs_lengths;

using DijkstraLengthsSig = py::Signature<"CoreGraph", "dijkstra_lengths($self, source, weight=None, cutoff=None)">;
DijkstraLengthsSig::Wrapper dijkstra_lengths;

using BfsManySig = py::Signature<"CoreGraph", "bfs_many($self, sources, cutoff)",
                                 "BFS orders and levels for each source (parallel).">;
BfsManySig::Wrapper bfs_many;

using ConnectedComponentsSig = py::Signature<"CoreGraph", "connected_components($self)">;
ConnectedComponentsSig::Wrapper connected_components;

using BfsEdgesSig = py::Signature<"CoreGraph", "bfs_edges($self, source, depth_limit, reverse=False)",
                                  "`generic_bfs_edges` tree edges as `(parents, children)`. `reverse`\n"
                                  "follows in-edges in exact order (directed graphs).">;
BfsEdgesSig::Wrapper bfs_edges;

using DfsForwardSig = py::Signature<"CoreGraph", "dfs_forward($self, starts, depth_limit)",
                                    "DFS forward edges from `starts` (all nodes if `None`), with\n"
                                    "`(start, start)` marking each new start.">;
DfsForwardSig::Wrapper dfs_forward;

}  // namespace tamsel::lib
