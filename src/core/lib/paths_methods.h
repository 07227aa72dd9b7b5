// The signatures of the paths module's methods, and the declarations of their
// wrappers (defined in lib/paths_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using BfsTreeSig = py::Signature<"CoreGraph", "bfs_tree($self, source, cutoff, reverse=False)",
                                 "BFS discovery order and each node's discoverer (`NO_PARENT` for the\n"
                                 "source). `reverse` searches the reversed graph in exact order.">;
// cutoff is required and read as a plain float, so None is not its way to say "no limit", unlike
// in the Dijkstra methods.
BfsTreeSig::Wrapper bfs_tree;

using ReachableSig = py::Signature<"CoreGraph", "reachable($self, source, reverse=False)",
                                   "Nodes reachable from `source` (following in-edges if `reverse`),\n"
                                   "excluding `source` itself. In no particular order.">;
// Returns one flat list, not a pair, and takes no cutoff.
ReachableSig::Wrapper reachable;

using BidirectionalDijkstraSig =
    py::Signature<"CoreGraph", "bidirectional_dijkstra($self, source, target, weight=None)",
                  "`bidirectional_dijkstra` for `source != target`: `(distance, path)`\n"
                  "or `None` if there is no path. Directed graphs need the exact\n"
                  "predecessor order loaded.">;
// The wrapper checks both positions against the node count but does not compare them, so the
// caller has to deal with source == target first.
BidirectionalDijkstraSig::Wrapper bidirectional_dijkstra;

using BidirectionalBfsSig =
    py::Signature<"CoreGraph", "bidirectional_bfs($self, source, target)",
                  "`bidirectional_shortest_path` as node positions, or `None` if no path.">;
// Takes no weight name. The result is the bare path, without a distance.
BidirectionalBfsSig::Wrapper bidirectional_bfs;

using BfsTreeManySig = py::Signature<"CoreGraph", "bfs_tree_many($self, sources, cutoff)",
                                     "`bfs_tree` for each source, in parallel.">;
// The result has one (order, parents) pair per source, in the order of the sources. There is no
// reverse argument: the search follows out-edges.
BfsTreeManySig::Wrapper bfs_tree_many;

using DijkstraTreeSig =
    py::Signature<"CoreGraph",
                  "dijkstra_tree($self, source, weight=None, cutoff=None, target=None, reverse=False)",
                  "Dijkstra with parents: `(order, dist, parent of each order entry,\n"
                  "first-seen order)`. Raises ValueError on a negative cycle.">;
// The four results come back as separate lists in one tuple. With reverse, rows and weights are
// both taken from the reversed graph.
DijkstraTreeSig::Wrapper dijkstra_tree;

using DijkstraPathSig =
    py::Signature<"CoreGraph", "dijkstra_path($self, source, target, weight=None, cutoff=None)",
                  "Dijkstra from `source` until `target` is finalized: `(distance,\n"
                  "path)`, or `None` if `target` isn't reached.">;
// Unlike dijkstra_tree, target is required here and is checked against the node count before the
// search.
DijkstraPathSig::Wrapper dijkstra_path;

using DijkstraTreeManySig =
    py::Signature<"CoreGraph", "dijkstra_tree_many($self, sources, weight=None, cutoff=None)",
                  "`dijkstra_tree` for each source, in parallel; `None` on a negative cycle.">;
// One failing source costs only its own entry: the other trees are still returned, while
// dijkstra_tree raises for the same graph.
DijkstraTreeManySig::Wrapper dijkstra_tree_many;

using AllShortestPathsSig =
    py::Signature<"CoreGraph", "all_shortest_paths($self, source, target, weight=None, skip_ends_pass=False)",
                  "`all_shortest_paths` from `source` to `target` as a lazy path\n"
                  "iterator, or `None` if `target` isn't reached. `weight=None` uses\n"
                  "`nx.predecessor` (BFS).">;
// None is returned in place of an iterator, not an empty iterator, so callers must test for it
// before looping.
AllShortestPathsSig::Wrapper all_shortest_paths;

}  // namespace tamsel::lib
