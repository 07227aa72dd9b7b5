// Argument binding for fixed signatures (every parameter positional or
// keyword), with the interpreter's own TypeError texts.
#pragma once

#include <cstddef>

#include "py/frame.h"

namespace tamsel::py {

// One method's or function's parameter list. `name` is "CoreGraph.neighbors"
// for a method, "build_graph" for a module function.
struct Signature {
  const char* name;
  const char* const* params;
  int count;
  int required;  // the first `required` parameters have no default
};

// Binds the fast-call arguments into `out` (borrowed; nullptr for an omitted
// optional parameter). `out` has room for `sig.count` entries.
void bind(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** out);

// The bound arguments of one call.
template <int N>
struct Args {
  PyObject* slot[N] = {};
  PyObject* operator[](int i) const { return slot[i]; }
  bool given(int i) const { return slot[i] != nullptr && slot[i] != Py_None; }
};

template <int N>
Args<N> bind_args(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                  PyObject* kwnames) {
  Args<N> a;
  bind(sig, args, nargs, kwnames, a.slot);
  return a;
}

}  // namespace tamsel::py
