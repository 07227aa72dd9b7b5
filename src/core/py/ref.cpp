// Lock-state tracking and the deferred decrement queue.
#include "py/ref.h"

#include <atomic>
#include <mutex>
#include <new>

#include "support/alloc.h"
#include "support/per_thread.h"

namespace tamsel::py {
namespace {

TAMSEL_STATIC_TLS thread_local bool holds_gil = false;
std::atomic<bool> pending{false};
std::mutex queue_mutex;
// Made in place on first use, without an allocation (decref_or_defer cannot
// fail), and never destroyed: workers may still drop references at exit.
Vec<PyObject*>& queue() {
  alignas(Vec<PyObject*>) static unsigned char storage[sizeof(Vec<PyObject*>)];
  static Vec<PyObject*>* q = new (storage) Vec<PyObject*>();
  return *q;
}

}  // namespace

void set_thread_holds_gil(bool held) noexcept { holds_gil = held; }

void decref_or_defer(PyObject* p) noexcept {
  if (holds_gil) {
    Py_DECREF(p);
    return;
  }
  std::lock_guard<std::mutex> lock(queue_mutex);
  queue().push_back(p);
  pending.store(true, std::memory_order_release);
}

void apply_deferred_decrefs() noexcept {
  if (!pending.load(std::memory_order_acquire)) return;
  Vec<PyObject*> items;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    items.swap(queue());
    pending.store(false, std::memory_order_release);
  }
  for (PyObject* p : items) Py_DECREF(p);
}

}  // namespace tamsel::py
