// The Python ints 0..n-1 shared by the lists of one many-source result.
// Runs with the interpreter lock held.
#pragma once

#include <cstdint>
#include <span>

#include "py/convert.h"
#include "support/alloc.h"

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

  // A new list of the ints `values`; a value at or beyond n (NO_PARENT in a
  // parent list) gets an int of its own.
  py::Ref list(std::span<const std::uint32_t> values) {
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      PyObject* item;
      if (values[i] < ints_.size()) [[likely]] {
        PyObject*& p = ints_[values[i]];
        if (!p) p = py::check(PyLong_FromUnsignedLong(values[i]));
        Py_INCREF(p);
        item = p;
      } else {
        item = py::check(PyLong_FromUnsignedLong(values[i]));
      }
      PyList_SetItem(out.get(), static_cast<Py_ssize_t>(i), item);
    }
    return out;
  }

  // A new tuple of two such lists.
  py::Ref pair(std::span<const std::uint32_t> first, std::span<const std::uint32_t> second) {
    py::Ref a = list(first);
    py::Ref b = list(second);
    return py::tuple_of({a.release(), b.release()});
  }

 private:
  Vec<PyObject*> ints_;
};

// A list with one tuple (results[i].*first, results[i].*second) of lists
// per result, in order, the ints shared across the whole list (n is the node
// count); each native result is released once it is a Python value.
template <class R, class A, class B>
py::Ref list_of_list_pairs(std::uint64_t n, Vec<R>& results, A R::* first, B R::* second) {
  SharedInts ints(n);
  py::Ref out = py::new_list(static_cast<Py_ssize_t>(results.size()));
  for (std::size_t i = 0; i < results.size(); ++i) {
    py::list_set(out.get(), static_cast<Py_ssize_t>(i), ints.pair(results[i].*first, results[i].*second));
    results[i] = {};
  }
  return out;
}

}  // namespace tamsel::lib
