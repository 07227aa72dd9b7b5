// The signatures of the structure module's methods, and the declarations of
// their wrappers (defined in lib/structure_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using CoreNumberSig = py::Signature<"CoreGraph", "core_number($self)",
                                    "Core numbers in node order, or `None` if the graph has self-loops.">;
CoreNumberSig::Wrapper core_number;

using IsBipartiteSig = py::Signature<"CoreGraph", "is_bipartite($self)">;
IsBipartiteSig::Wrapper is_bipartite;

using GreedyColorSig = py::Signature<"CoreGraph", "greedy_color($self)",
                                     "`greedy_color` (largest_first): processing order and each node's color.">;
GreedyColorSig::Wrapper greedy_color;

using LabelPropagationSig = py::Signature<"CoreGraph", "label_propagation($self, order)",
                                          "Final labels of `label_propagation_communities`, visiting `order`.">;
LabelPropagationSig::Wrapper label_propagation;

using KruskalSig = py::Signature<"CoreGraph", "kruskal($self, weight=None, maximum=False)",
                                 "Kruskal's spanning forest: kept edges as `(us, vs)` in yield order.">;
KruskalSig::Wrapper kruskal;

}  // namespace tamsel::lib
