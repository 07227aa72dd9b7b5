// The eigenvector and katz methods of CoreGraph. Both convert and check
// their arguments with the interpreter lock held; katz then runs without it,
// while eigenvector keeps it for the whole call, since every iteration calls
// the caller's Python hypot.
#include "algorithms/spectral.h"
#include "lib/methods.h"

namespace tamsel::lib {
namespace {

using EigenvectorSig = py::Signature<"CoreGraph",
    "eigenvector($self, order, x0, weight, max_iter, tol, hypot, compensated_sum)",
    "`eigenvector_centrality` from the normalized start vector `x0` (by\n"
    "node position), iterating nodes in `order`; `hypot` is Python's\n"
    "`math.hypot`. `None` if it doesn't converge.">;
using KatzSig = py::Signature<"CoreGraph", "katz($self, order, alpha, beta, weight, max_iter, tol, compensated_sum)",
    "`katz_centrality` before normalization, with scalar `beta` and a\n"
    "zero start vector. `None` if it doesn't converge.">;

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

TAMSEL_METHOD(method_eigenvector) {
  return py::frame([&] {
    auto a = EigenvectorSig::bind(args, nargs, kwnames);
    auto given = py::to_u32_list(a[0], "order");
    const auto x0 = py::to_f64_list(a[1], "x0");
    const auto weight = py::to_opt_name(a[2], "weight");
    const std::uint64_t max_iter = py::to_position(a[3], "max_iter");
    const double tol = py::to_f64(a[4], "tol");
    const py::Ref hypot = py::Ref::borrow(a[5]);
    const bool compensated = py::to_flag(a[6], "compensated_sum");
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

TAMSEL_METHOD(method_katz) {
  return py::frame([&] {
    auto a = KatzSig::bind(args, nargs, kwnames);
    auto given = py::to_u32_list(a[0], "order");
    const double alpha = py::to_f64(a[1], "alpha");
    const double beta = py::to_f64(a[2], "beta");
    const auto weight = py::to_opt_name(a[3], "weight");
    const std::uint64_t max_iter = py::to_position(a[4], "max_iter");
    const double tol = py::to_f64(a[5], "tol");
    const bool compensated = py::to_flag(a[6], "compensated_sum");
    const auto& g = graph_of(self);
    const auto order = py::unwrap(g.sources_or_all(std::move(given)));
    const auto column = py::unwrap(g.weight_slice(weight, false));
    const algorithms::spectral::Iteration it{g.out, order, column, max_iter, tol, compensated};
    const auto x = py::without_gil([&] { return algorithms::spectral::katz(alpha, beta, it); });
    if (!x) return py::none().release();
    return py::list_of_f64(*x).release();
  });
}

}  // namespace

const PyMethodDef row_eigenvector = EigenvectorSig::row<method_eigenvector>();
const PyMethodDef row_katz = KatzSig::row<method_katz>();

}  // namespace tamsel::lib
