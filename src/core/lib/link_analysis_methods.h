// The signature of pagerank, and the declaration of its wrapper (defined in
// lib/link_analysis_methods.cpp). The method lists (core_graph_type.cpp,
// module.cpp) make each table row from a signature and its wrapper, so this
// header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using PagerankSig = py::Signature<
    "CoreGraph",
    "pagerank($self, alpha, personalization, max_iter, tol, nstart, weight, dangling, return_previous=False)",
    "PageRank scores in node order, or `None` if it didn't converge.">;
PagerankSig::Wrapper pagerank;

}  // namespace tamsel::lib
