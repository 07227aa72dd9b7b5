// The signature of triangle_counts, and the declaration of its wrapper (defined
// in lib/cluster_methods.cpp). The method lists (core_graph_type.cpp,
// module.cpp) make each table row from a signature and its wrapper, so this
// header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using TriangleCountsSig = py::Signature<"CoreGraph", "triangle_counts($self, nodes=None, successors_only=False)",
                                        "`(t, d, db)` triangle counts per node (see `cluster::triangle_counts`),\n"
                                        "for `nodes` or every node. `successors_only` counts a directed graph\n"
                                        "with the undirected formula over its successors.">;
TriangleCountsSig::Wrapper triangle_counts;

}  // namespace tamsel::lib
