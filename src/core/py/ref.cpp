// Lock-state tracking and the deferred decrement queue.
#include "py/ref.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace tamsel::py {
namespace {

thread_local bool holds_gil = false;
std::atomic<bool> pending{false};
std::mutex queue_mutex;
std::vector<PyObject*>& queue() {
  static std::vector<PyObject*>* q = new std::vector<PyObject*>();  // never destroyed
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
  std::vector<PyObject*> items;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    items.swap(queue());
    pending.store(false, std::memory_order_release);
  }
  for (PyObject* p : items) Py_DECREF(p);
}

}  // namespace tamsel::py
