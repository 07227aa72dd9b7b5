// _py_sum: the compensated and the plain float sum, exposed so that tests
// can compare them with Python's own sum(). Keeps the interpreter lock.
#include "lib/py_sum.h"
#include "lib/objects.h"
#include "support/float_sum.h"

namespace tamsel::lib {
PyObject* py_sum(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = PySumSig::bind(args, nargs, kwnames);
    const Vec<double> values = a.to<0>(py::to_f64_list);
    const bool compensated = a.to<1>(py::to_flag);
    return py::new_f64(compensated ? compensated_sum(values) : plain_sum(values)).release();
  });
}

}  // namespace tamsel::lib
