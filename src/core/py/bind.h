// Argument binding for fixed signatures (every parameter positional or
// keyword), with the interpreter's own TypeError texts. Signatures are
// stated in py/signature.h.
#pragma once

#include <cstddef>

#include "py/frame.h"

namespace tamsel::py {

// The runtime form of a signature (see py/signature.h, which makes it).
// `name` is "CoreGraph.neighbors" for a method, "build_graph" for a module
// function.
struct BindSpec {
  const char* name;
  const char* const* params;
  int count;
  int required;  // the first `required` parameters have no default
};

// Binds the fast-call arguments into `out` (borrowed; nullptr for an omitted
// optional parameter). `out` has room for `spec.count` entries.
void bind_arguments(const BindSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out);

// The bound arguments of one call of a signature with N parameters. An index
// is checked when the program is compiled: a[N] does not build.
template <int N>
struct Args {
  struct Index {
    int i;
    consteval Index(int v) : i(v) {
      if (v < 0 || v >= N) throw "argument index beyond the signature's parameters";
    }
  };
  PyObject* slot[N > 0 ? N : 1] = {};
  PyObject* operator[](Index k) const { return slot[k.i]; }
  bool given(Index k) const { return slot[k.i] != nullptr && slot[k.i] != Py_None; }
};

}  // namespace tamsel::py
