// Argument binding for fixed signatures (every parameter positional or
// keyword), with the interpreter's own TypeError texts. Signatures are
// stated in py/signature.h.
#pragma once

#include <cstddef>
#include <utility>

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

// The name of a parameter as a conversion's note gives it. Only Args makes
// one, from the signature, so a conversion cannot name its argument by hand.
class ArgName {
 public:
  const char* text() const { return text_; }

 private:
  template <class Sig>
  friend struct Args;
  constexpr explicit ArgName(const char* text) : text_(text) {}
  const char* text_;
};

// The bound arguments of one call of the signature `Sig` (py/signature.h).
// An index is checked when the program is compiled: a[N] and a.to<N>() do
// not build for a signature with N parameters.
template <class Sig>
struct Args {
  static constexpr int N = Sig::count;
  struct Index {
    int i;
    consteval Index(int v) : i(v) {
      if (v < 0 || v >= N) throw "argument index beyond the signature's parameters";
    }
  };
  PyObject* slot[N > 0 ? N : 1] = {};

  // Argument I unconverted (borrowed; nullptr for an omitted optional one).
  PyObject* operator[](Index k) const { return slot[k.i]; }

  // Argument I converted by `convert(object, name, extra...)`, with the name
  // the signature gives parameter I.
  template <int I, class Convert, class... Extra>
  decltype(auto) to(Convert&& convert, Extra&&... extra) const {
    static_assert(I >= 0 && I < N, "argument index beyond the signature's parameters");
    return convert(slot[I], ArgName(Sig::param(I)), std::forward<Extra>(extra)...);
  }
};

}  // namespace tamsel::py
