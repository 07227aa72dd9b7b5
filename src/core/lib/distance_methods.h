// The signatures of the distance module's methods, and the declarations of
// their wrappers (defined in lib/distance_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using DijkstraStatsSig = py::Signature<"CoreGraph", "dijkstra_stats($self, weight, sources=None)",
                                       "Per source `(reached, max distance)` or `None` on a negative cycle,\n"
                                       "plus the NetworkX-ordered sum of all distances (`None` on any error).">;
DijkstraStatsSig::Wrapper dijkstra_stats;

using DijkstraManySig = py::Signature<"CoreGraph", "dijkstra_many($self, sources, weight=None, cutoff=None)",
                                      "Dijkstra orders and distances per source, `None` on a negative cycle.">;
DijkstraManySig::Wrapper dijkstra_many;

using BfsStatsSig = py::Signature<"CoreGraph", "bfs_stats($self, sources=None, reverse=False)",
                                  "`(reached, total distance, max distance)` per source, by bit-parallel BFS.">;
BfsStatsSig::Wrapper bfs_stats;

}  // namespace tamsel::lib
