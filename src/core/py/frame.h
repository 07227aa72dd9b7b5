// The call frame every method and module function goes through: it notes
// that the thread holds the interpreter lock, applies deferred decrements,
// runs the body and turns a pending Python exception, an error value or an
// internal failure into the Python exception the caller sees. Nothing
// escapes a frame.
#pragma once

#include "py/ref.h"
#include "support/check.h"
#include "support/result.h"

namespace tamsel::py {

// Thrown when a Python exception is pending (set by the C API or by raise()).
struct Error {};

// Throws Error when the C API returned failure (a null result).
inline PyObject* check(PyObject* p) {
  if (!p) throw Error{};
  return p;
}
inline Ref own(PyObject* p) { return Ref::steal(check(p)); }

// o.name, or a null Ref when the lookup raised AttributeError (a subclass
// included), which is then cleared; any other failure throws Error.
inline Ref attribute_or_null(PyObject* o, const char* name) {
  Ref attr = Ref::steal(PyObject_GetAttrString(o, name));
  if (!attr) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw Error{};
    PyErr_Clear();
  }
  return attr;
}

// Sets the Python exception an error value names and throws Error.
[[noreturn]] void raise(const ErrorValue& e);
[[noreturn]] void raise(PyObject* type, const char* message);
// "'{}' object is not an instance of '{}'" ("'None' is not an instance of '{}'").
[[noreturn]] void raise_cast(PyObject* obj, const char* expected);

// The value of a Result, or its error raised.
template <class T>
T unwrap(Result<T>&& r) {
  if (!r.ok()) raise(r.error());
  return std::move(r).value();
}

// Reports an internal failure (its text, or the generic one when empty) on
// standard error and sets the module's internal-failure exception. Allocates
// nothing through the C++ allocator.
void set_internal_failure(const char* text, const std::source_location& where) noexcept;
// The internal-failure exception class (created once per process).
PyObject* internal_failure_type();

void enter_frame() noexcept;
void handle_current_exception() noexcept;

// Runs `body` inside the frame; returns its result or `fail` after setting
// the Python exception.
template <class Ret, class Body>
Ret frame(Ret fail, Body&& body) noexcept {
  enter_frame();
  try {
    return body();
  } catch (...) {
    handle_current_exception();
    return fail;
  }
}

template <class Body>
PyObject* frame(Body&& body) noexcept {
  return frame<PyObject*>(nullptr, std::forward<Body>(body));
}

// Runs `work` with the interpreter lock released; `work` must not touch any
// Python object. Exceptions pass through after the lock is taken back.
template <class Work>
decltype(auto) without_gil(Work&& work) {
  struct Restore {
    PyThreadState* state;
    ~Restore() {
      PyEval_RestoreThread(state);
      set_thread_holds_gil(true);
    }
  };
  set_thread_holds_gil(false);
  Restore restore{PyEval_SaveThread()};
  return work();
}

}  // namespace tamsel::py
