// The signature of the module function build_graph, and the declaration of its
// wrapper (defined in lib/build_graph.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using BuildGraphSig =
    py::Signature<"", "build_graph(nodes, index, succ, directed, weight_attrs, multigraph=False)",
                  "Build a `CoreGraph` from NetworkX internals.\n"
                  "\n"
                  "`nodes` is `list(G)`, `index` maps node -> position in `nodes`, `succ` is\n"
                  "`G._adj`, and `weight_attrs` is a list of `(attribute name, default)`.">;
BuildGraphSig::Wrapper build_graph;

}  // namespace tamsel::lib
