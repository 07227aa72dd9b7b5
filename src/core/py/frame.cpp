// Raising errors, the internal-failure exception and its report.
#include "py/frame.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "py/convert.h"
#include "support/per_thread.h"

namespace tamsel::py {

// Turns C++ failures into pending Python exceptions. The raise functions set an exception and then
// throw Error, which carries no data because the interpreter already holds the details. At the
// frame boundary, handle_current_exception maps whatever was thrown, and broken invariants go
// through set_internal_failure to a class that `except Exception` does not catch. A failed
// creation leaves the cached class null, so the next call tries again.
PyObject* internal_failure_type() {
  static PyObject* type = nullptr;  // created once per process, under the lock
  if (!type) {
    type = PyErr_NewExceptionWithDoc("tamsel._core.InternalFailure",
                                     "A broken internal invariant of tamsel._core (derives from BaseException).",
                                     PyExc_BaseException, nullptr);
  }
  return type;
}

void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  throw Error{};
}

// Each case ends in a throw, so none falls through to the next.
void raise(const ErrorValue& e) {
  switch (e.kind) {
    case ErrorKind::Value: raise(PyExc_ValueError, e.message.c_str());
    case ErrorKind::Index: raise(PyExc_IndexError, e.message.c_str());
    case ErrorKind::Type: raise(PyExc_TypeError, e.message.c_str());
    case ErrorKind::NotImplemented: raise(PyExc_NotImplementedError, e.message.c_str());
    case ErrorKind::OverflowNoArgs: PyErr_SetNone(PyExc_OverflowError); throw Error{};
    case ErrorKind::NegativeCycle: {
      // The tuple becomes the exception's args, giving ValueError with two arguments rather than
      // one joined message.
      PyObject* args = Py_BuildValue("(ss)", "Contradictory paths found:", "negative weights?");
      if (args) {
        PyErr_SetObject(PyExc_ValueError, args);
        Py_DECREF(args);
      }
      throw Error{};
    }
  }
  internal_failure("unknown error kind");
}

void raise_cast(PyObject* obj, const char* expected) {
  if (obj == Py_None) {
    PyErr_Format(PyExc_TypeError, "'None' is not an instance of '%s'", expected);
  } else {
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(obj)));
    // If the name lookup failed, its own exception stays pending and Error passes that on.
    if (name) PyErr_Format(PyExc_TypeError, "'%U' object is not an instance of '%s'", name.get(), expected);
  }
  throw Error{};
}

void set_internal_failure(const char* text, const std::source_location& where) noexcept {
  char thread_name[64] = "<unnamed>";
  if (pthread_getname_np(pthread_self(), thread_name, sizeof thread_name) != 0 || !thread_name[0])
    std::snprintf(thread_name, sizeof thread_name, "<unnamed>");
  const char* message = text && *text ? text : "internal failure in tamsel._core";
  std::fprintf(stderr, "\nthread '%s' (%lu) failed at %s:%u:%u:\n%s\n", thread_name,
               static_cast<unsigned long>(PyThread_get_thread_ident()), where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()), message);
  // Flushed before the class is created, since that step may abort.
  std::fflush(stderr);
  PyObject* type = internal_failure_type();
  if (!type) {
    std::fprintf(stderr, "tamsel._core: cannot create the internal-failure exception\n");
    std::abort();
  }
  PyErr_SetString(type, message);
}

void enter_frame() noexcept {
  // Before anything here can throw: the thread's first throw must find its
  // exception state made.
  prepare_thread();
  // Set before the queue is applied: a decrement can run finalizers, and Refs dropped there then
  // decrement at once instead of being queued again.
  set_thread_holds_gil(true);
  apply_deferred_decrefs();
}

void handle_current_exception() noexcept {
  try {
    // Rethrows the exception being handled, so this must be called from inside a catch block.
    throw;
  } catch (const Error&) {
    // A null result with no exception pending would itself be an error to the interpreter.
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "exception already set by the C API");
  } catch (const InternalFailure& f) {
    set_internal_failure(f.message.c_str(), f.where);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "memory allocation failed\n");
    std::abort();
  } catch (const std::exception& e) {
    set_internal_failure(e.what(), std::source_location::current());
  } catch (...) {
    set_internal_failure("unknown C++ exception", std::source_location::current());
  }
}

}  // namespace tamsel::py
