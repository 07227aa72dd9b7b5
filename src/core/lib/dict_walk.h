// Walking a caller's dict with the dict's own iteration while Python code
// may run between the steps, as Python's dict iterator does. Shared by the
// NetworkX reader (adjacency rows) and build_native (attribute dicts). Runs
// with the interpreter lock held.
#pragma once

#include <source_location>

#include "lib/objects.h"

namespace tamsel::lib {

// for k, v in d.items(): f(k, v). Before every step the size is compared
// with the size at the start ("dictionary changed size during iteration"),
// and a dict that yields more entries than it held fails with "dictionary
// keys changed during iteration"; both are internal failures. Key and value
// are held while f runs, since f may run code that removes them. A failure
// is reported at the caller's location.
template <class F>
void for_each_entry(PyObject* d, F&& f, std::source_location where = std::source_location::current()) {
  const Py_ssize_t start = PyDict_Size(d);
  Py_ssize_t pos = 0;
  Py_ssize_t yielded = 0;
  PyObject *key, *value;
  for (;;) {
    if (PyDict_Size(d) != start) internal_failure("dictionary changed size during iteration", where);
    if (!PyDict_Next(d, &pos, &key, &value)) break;
    if (++yielded > start) internal_failure("dictionary keys changed during iteration", where);
    py::Ref k = py::Ref::borrow(key);
    py::Ref v = py::Ref::borrow(value);
    f(k.get(), v.get());
  }
}

}  // namespace tamsel::lib
