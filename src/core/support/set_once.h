// A cell filled at most once while other threads may read it: readers see
// either nothing or the complete value. Pure C++: no Python here.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace tamsel::graph {

template <class T>
class SetOnce {
 public:
  SetOnce() = default;
  SetOnce(const SetOnce&) = delete;
  SetOnce& operator=(const SetOnce&) = delete;
  // Moving is for building a graph before it is shared; the source is left empty.
  SetOnce(SetOnce&& other) noexcept : value_(other.value_.exchange(nullptr)) {}
  SetOnce& operator=(SetOnce&& other) noexcept {
    if (this != &other) reset(other.value_.exchange(nullptr));
    return *this;
  }
  ~SetOnce() { reset(nullptr); }

  // The value, or nullptr while empty.
  const T* get() const noexcept { return value_.load(std::memory_order_acquire); }

  // Offers a complete value: the first offer wins, a later one is discarded.
  // Returns whether this offer was taken.
  bool offer(T value) {
    auto fresh = std::make_unique<T>(std::move(value));
    T* expected = nullptr;
    if (value_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) {
      fresh.release();
      return true;
    }
    return false;
  }

  // The value, made by `init()` on first need; a concurrent caller waits for
  // the first one to finish and then reads the same value.
  template <class Init>
  const T& get_or_init(Init&& init) const {
    if (const T* v = get()) return *v;
    std::lock_guard<std::mutex> lock(init_mutex_);
    if (const T* v = get()) return *v;
    T* made = new T(init());
    value_.store(made, std::memory_order_release);
    return *made;
  }

 private:
  void reset(T* next) noexcept { delete value_.exchange(next); }

  mutable std::atomic<T*> value_{nullptr};
  mutable std::mutex init_mutex_;
};

}  // namespace tamsel::graph
