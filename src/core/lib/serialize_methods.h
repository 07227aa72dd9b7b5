// The signatures of __reduce__ and _core_graph_from_bytes, and the declarations
// of their wrappers (defined in lib/serialize_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using ReduceSig = py::Signature<"CoreGraph", "__reduce__($self)",
                                "Pickle support: NetworkX keeps converted graphs in the original\n"
                                "graph's cache, so they must survive `pickle` and `copy.deepcopy`.">;
ReduceSig::Wrapper reduce;

using CoreGraphFromBytesSig = py::Signature<"", "_core_graph_from_bytes(data)">;
CoreGraphFromBytesSig::Wrapper core_graph_from_bytes;

}  // namespace tamsel::lib
