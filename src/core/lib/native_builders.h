// The signatures of the module functions build_native and build_native_arrays,
// and the declarations of their wrappers (defined in lib/native_builders.cpp).
// The method lists (core_graph_type.cpp, module.cpp) make each table row from a
// signature and its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using BuildNativeSig = py::Signature<"", "build_native(edges, nodes, directed, weight)",
                                     "Build from Python edges. Returns the graph, the node list and the\n"
                                     "node -> position dict.\n"
                                     "\n"
                                     "Each edge is `(u, v)`, `(u, v, weight)` (stored under `weight`) or\n"
                                     "`(u, v, {attr: value})`. `nodes`, if given, are added first, in order.">;
BuildNativeSig::Wrapper build_native;

using BuildNativeArraysSig =
    py::Signature<"", "build_native_arrays(src, dst, weights, num_nodes, directed, weight)",
                  "Build from raw little-endian arrays: `src`/`dst` int64 node positions and\n"
                  "optional float64 `weights`. Nodes are `0..num_nodes`.">;
BuildNativeArraysSig::Wrapper build_native_arrays;

}  // namespace tamsel::lib
