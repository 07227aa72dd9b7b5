// Owning references and the interpreter-lock state of the calling thread.
// A Ref dropped while the thread does not hold the interpreter lock queues
// its decrement; the queue is applied at the next frame entry.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace tamsel::py {

// Records whether this thread holds the interpreter lock (as far as the
// frame knows), which decides whether a dropped Ref decrements at once.
void set_thread_holds_gil(bool held) noexcept;
// Decrements `p` now when the lock is held, else queues the decrement.
void decref_or_defer(PyObject* p) noexcept;
// Applies the queued decrements; the caller holds the lock.
void apply_deferred_decrefs() noexcept;

class Ref {
 public:
  Ref() noexcept = default;
  static Ref steal(PyObject* p) noexcept { return Ref(p); }
  static Ref borrow(PyObject* p) noexcept {
    Py_XINCREF(p);
    return Ref(p);
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  PyObject* get() const noexcept { return p_; }
  PyObject* release() noexcept { return std::exchange(p_, nullptr); }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept {
    if (PyObject* p = std::exchange(p_, nullptr)) decref_or_defer(p);
  }

 private:
  explicit Ref(PyObject* p) noexcept : p_(p) {}
  PyObject* p_ = nullptr;
};

}  // namespace tamsel::py
