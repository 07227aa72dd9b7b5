// The signatures of build_rx and the rustworkx-order methods, and the
// declarations of their wrappers (defined in lib/rx_methods.cpp). The method
// lists (core_graph_type.cpp, module.cpp) make each table row from a signature
// and its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using BuildRxSig = py::Signature<"", "build_rx(n, directed, src, dst, costs=None)",
                                 "Build from compact node positions. `src`/`dst` are edges in insertion\n"
                                 "order; `costs`, if given, has one value per edge.">;
BuildRxSig::Wrapper build_rx;

using RxSccSig = py::Signature<"CoreGraph", "rx_scc($self)",
                               "rustworkx's strongly connected components (petgraph Kosaraju order).">;
RxSccSig::Wrapper rx_scc;

using RxToposortSig =
    py::Signature<"CoreGraph", "rx_toposort($self)", "rustworkx's topological order, or `None` on a cycle.">;
RxToposortSig::Wrapper rx_toposort;

using RxDijkstraSig = py::Signature<"CoreGraph", "rx_dijkstra($self, source, goal=None)",
                                    "rustworkx Dijkstra lengths from `source` (NaN = unreached). Raises\n"
                                    "ValueError, as rustworkx does, on a NaN or negative cost it reaches.">;
RxDijkstraSig::Wrapper rx_dijkstra;

}  // namespace tamsel::lib
