// The signatures of eigenvector and katz, and the declarations of their
// wrappers (defined in lib/spectral_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using EigenvectorSig =
    py::Signature<"CoreGraph", "eigenvector($self, order, x0, weight, max_iter, tol, hypot, compensated_sum)",
                  "`eigenvector_centrality` from the normalized start vector `x0` (by\n"
                  "node position), iterating nodes in `order`; `hypot` is Python's\n"
                  "`math.hypot`. `None` if it doesn't converge.">;
EigenvectorSig::Wrapper eigenvector;

using KatzSig =
    py::Signature<"CoreGraph", "katz($self, order, alpha, beta, weight, max_iter, tol, compensated_sum)",
                  "`katz_centrality` before normalization, with scalar `beta` and a\n"
                  "zero start vector. `None` if it doesn't converge.">;
KatzSig::Wrapper katz;

}  // namespace tamsel::lib
