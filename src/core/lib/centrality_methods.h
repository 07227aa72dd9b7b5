// The signatures of the centrality module's methods, and the declarations of
// their wrappers (defined in lib/centrality_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using BetweennessSig =
    py::Signature<"CoreGraph", "betweenness($self, weight=None, endpoints=False, sources=None)">;
BetweennessSig::Wrapper betweenness;

using EdgeBetweennessSig = py::Signature<"CoreGraph", "edge_betweenness($self, weight=None, sources=None)",
                                         "Unscaled edge betweenness, one value per edge in `edges_in_order`.">;
EdgeBetweennessSig::Wrapper edge_betweenness;

using ClosenessSig = py::Signature<"CoreGraph", "closeness($self, distance=None, wf_improved=True, sources=None)">;
ClosenessSig::Wrapper closeness;

using HarmonicSig = py::Signature<"CoreGraph", "harmonic($self, sources, in_nbunch, weight=None)",
                                  "Harmonic centrality sums (see `centrality::harmonic`).">;
HarmonicSig::Wrapper harmonic;

}  // namespace tamsel::lib
