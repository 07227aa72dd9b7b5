// The eigenvector and katz methods of CoreGraph. Both convert and check
// their arguments with the interpreter lock held; katz then runs without it,
// while eigenvector keeps it for the whole call, since every iteration calls
// the caller's Python hypot.
#include "algorithms/spectral/spectral.h"
#include "lib/spectral_methods.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

// The norm step of eigenvector: float(hypot(*values)). Every reference made
// here is owned by a Ref, so an exception from hypot or from the float
// conversion of its result passes on with nothing left behind.
double call_hypot(void* ctx, std::span<const double> values) {
  PyObject* hypot = static_cast<PyObject*>(ctx);
  py::Ref args = py::Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(values.size())));
  TAMSEL_CHECK(args, "cannot create the arguments of hypot");
  for (std::size_t i = 0; i < values.size(); ++i) {
    PyObject* value = PyFloat_FromDouble(values[i]);
    TAMSEL_CHECK(value, "cannot create the arguments of hypot");
    PyTuple_SetItem(args.get(), static_cast<Py_ssize_t>(i), value);
  }
  py::Ref norm = py::Ref::steal(PyObject_Call(hypot, args.get(), nullptr));
  if (!norm) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    throw py::Error{};
  }
  return py::as_f64(norm.get());
}

}  // namespace

PyObject* eigenvector(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = EigenvectorSig::bind(args, nargs, kwnames);
    auto given = a.to<0>(py::to_u32_list);
    const auto x0 = a.to<1>(py::to_f64_list);
    const auto weight = a.to<2>(py::to_opt_name);
    const std::uint64_t max_iter = a.to<3>(py::to_count);
    const double tol = a.to<4>(py::to_f64);
    const py::Ref hypot = py::Ref::borrow(a[5]);
    const bool compensated = a.to<6>(py::to_flag);
    const auto& g = graph_of(self);
    const auto order = py::unwrap(g.sources_or_all(std::move(given)));
    if (x0.size() != g.n) py::raise(PyExc_ValueError, "x0 must have one value per node");
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const algorithms::spectral::Iteration it{g.out, order, column, max_iter, tol, compensated};
    const auto x = algorithms::spectral::eigenvector(x0, it, {call_hypot, hypot.get()});
    if (!x) return py::none().release();
    return py::list_of_f64(*x).release();
  });
}

PyObject* katz(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = KatzSig::bind(args, nargs, kwnames);
    auto given = a.to<0>(py::to_u32_list);
    const double alpha = a.to<1>(py::to_f64);
    const double beta = a.to<2>(py::to_f64);
    const auto weight = a.to<3>(py::to_opt_name);
    const std::uint64_t max_iter = a.to<4>(py::to_count);
    const double tol = a.to<5>(py::to_f64);
    const bool compensated = a.to<6>(py::to_flag);
    const auto& g = graph_of(self);
    const auto order = py::unwrap(g.sources_or_all(std::move(given)));
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const algorithms::spectral::Iteration it{g.out, order, column, max_iter, tol, compensated};
    const auto x = py::without_gil([&] { return algorithms::spectral::katz(alpha, beta, it); });
    if (!x) return py::none().release();
    return py::list_of_f64(*x).release();
  });
}

}  // namespace tamsel::lib
