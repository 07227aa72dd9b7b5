// Binding of positional and keyword arguments against a Signature, worded as
// CPython words its own argument errors.
#include "py/bind.h"

#include <cstring>
#include <string>

namespace tamsel::py {
namespace {

// Fills one output slot per parameter from a fast call: positional arguments go in by index, then
// each keyword is matched by name to a slot that is still empty, and last the required slots are
// checked. A failure does not return, so the slots are complete only after a normal return. They
// hold borrowed references, which last only as long as the caller keeps the arguments alive.
std::string display_name(const BindSpec& sig) { return std::string(sig.name) + "()"; }

[[noreturn]] void fail(const std::string& text) { raise(PyExc_TypeError, text.c_str()); }

// 'a'; 'a' and 'b'; 'a', 'b', and 'c'
std::string join_names(const char* const* names, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i > 0) s += count == 2 ? " and " : (i == count - 1 ? ", and " : ", ");
    s += '\'';
    s += names[i];
    s += '\'';
  }
  return s;
}

}  // namespace

void bind_arguments(const BindSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out) {
  // Null means not given: the duplicate and missing checks below both read it so, and it stays for
  // an omitted optional parameter.
  for (int i = 0; i < sig.count; ++i) out[i] = nullptr;
  if (nargs > sig.count) {
    const char* verb = nargs == 1 ? "was" : "were";
    std::string text = display_name(sig) + " takes ";
    if (sig.required == sig.count)
      text += std::to_string(sig.count);
    else
      text += "from " + std::to_string(sig.required) + " to " + std::to_string(sig.count);
    fail(text + " positional arguments but " + std::to_string(nargs) + " " + verb + " given");
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  const Py_ssize_t nkw = kwnames ? PyTuple_Size(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GetItem(kwnames, k);
    Py_ssize_t len = 0;
    const char* text = key ? PyUnicode_AsUTF8AndSize(key, &len) : nullptr;
    if (!text) throw Error{};
    int match = -1;
    for (int p = 0; p < sig.count; ++p) {
      // Lengths are compared first, so a keyword with an embedded NUL cannot match a parameter
      // that equals only its start.
      if (std::strlen(sig.params[p]) == static_cast<std::size_t>(len) &&
          std::memcmp(sig.params[p], text, len) == 0) {
        match = p;
        break;
      }
    }
    if (match < 0)
      fail(display_name(sig) + " got an unexpected keyword argument '" + std::string(text, len) + "'");
    if (out[match]) fail(display_name(sig) + " got multiple values for argument '" + sig.params[match] + "'");
    // Keyword values follow the positional ones in args, in kwnames order: with nargs 2, keyword 0
    // is args[2].
    out[match] = args[nargs + k];
  }
  const char* missing[64];
  int nmissing = 0;
  for (int p = 0; p < sig.required; ++p)
    if (!out[p] && nmissing < 64) missing[nmissing++] = sig.params[p];
  if (nmissing > 0) {
    fail(display_name(sig) + " missing " + std::to_string(nmissing) + " required positional " +
         (nmissing == 1 ? "argument" : "arguments") + ": " + join_names(missing, nmissing));
  }
}

}  // namespace tamsel::py
