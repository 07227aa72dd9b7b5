// The signature of the module function _py_sum, and the declaration of its
// wrapper (defined in lib/py_sum.cpp). The method lists (core_graph_type.cpp,
// module.cpp) make each table row from a signature and its wrapper, so this
// header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using PySumSig = py::Signature<"", "_py_sum(values, compensated)", "CPython's float `sum()` (exposed for tests).">;
PySumSig::Wrapper py_sum;

}  // namespace tamsel::lib
