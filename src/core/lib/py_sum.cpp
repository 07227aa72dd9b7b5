// _py_sum: the compensated and the plain float sum, exposed so that tests
// can compare them with Python's own sum(). Keeps the interpreter lock.
#include "lib/methods.h"
#include "support/float_sum.h"

namespace tamsel::lib {
namespace {

constexpr const char* PARAMS[] = {"values", "compensated"};
constexpr py::Signature SIG{"_py_sum", PARAMS, 2, 2};

}  // namespace

TAMSEL_FUNCTION(fn_py_sum) {
  return py::frame([&] {
    auto a = py::bind_args<2>(SIG, args, nargs, kwnames);
    const std::vector<double> values = py::to_f64_list(a[0], "values");
    const bool compensated = py::to_flag(a[1], "compensated");
    return py::new_f64(compensated ? compensated_sum(values) : plain_sum(values)).release();
  });
}

}  // namespace tamsel::lib
