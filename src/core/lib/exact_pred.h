// The signature of load_exact_pred, and the declaration of its wrapper (defined
// in lib/exact_pred.cpp). The method lists (core_graph_type.cpp, module.cpp)
// make each table row from a signature and its wrapper, so this header does not
// depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using LoadExactPredSig =
    py::Signature<"CoreGraph", "load_exact_pred($self, nodes, index, pred, weight_attrs, multigraph=False)">;
LoadExactPredSig::Wrapper load_exact_pred;

}  // namespace tamsel::lib
