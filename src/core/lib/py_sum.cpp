// _py_sum: the compensated and the plain float sum, exposed so that tests
// can compare them with Python's own sum(). Keeps the interpreter lock.
#include "lib/methods.h"
#include "support/float_sum.h"

namespace tamsel::lib {
namespace {

using PySumSig = py::Signature<"", "_py_sum(values, compensated)",
    "CPython's float `sum()` (exposed for tests).">;

TAMSEL_FUNCTION(fn_py_sum) {
  return py::frame([&] {
    auto a = PySumSig::bind(args, nargs, kwnames);
    const std::vector<double> values = py::to_f64_list(a[0], "values");
    const bool compensated = py::to_flag(a[1], "compensated");
    return py::new_f64(compensated ? compensated_sum(values) : plain_sum(values)).release();
  });
}

}  // namespace

const PyMethodDef row_py_sum = PySumSig::row<fn_py_sum>();

}  // namespace tamsel::lib
