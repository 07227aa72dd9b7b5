// The Python ints 0..n-1 shared by the lists of one many-source result.
// Runs with the interpreter lock held.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "py/convert.h"

namespace tamsel::lib {

// The Python ints 0..n-1, each made on first use and shared by every list of
// one many-source result: a result of many sources repeats the same
// positions (and levels, which are below n) over and over.
class SharedInts {
 public:
  explicit SharedInts(std::uint64_t n) : ints_(n, nullptr) {}
  ~SharedInts() {
    for (PyObject* p : ints_) Py_XDECREF(p);
  }
  SharedInts(const SharedInts&) = delete;
  SharedInts& operator=(const SharedInts&) = delete;

  // A new list of the ints `values` (each below n).
  py::Ref list(std::span<const std::uint32_t> values) {
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      PyObject*& p = ints_[values[i]];
      if (!p) p = py::check(PyLong_FromUnsignedLong(values[i]));
      Py_INCREF(p);
      PyList_SetItem(out.get(), static_cast<Py_ssize_t>(i), p);
    }
    return out;
  }

 private:
  std::vector<PyObject*> ints_;
};

}  // namespace tamsel::lib
