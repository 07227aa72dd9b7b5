// The allocator for graph-sized buffers: a failed allocation writes
// "memory allocation of N bytes failed" to standard error and ends the
// process; nothing is raised in Python. Pure C++: no Python here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsel {

// Allocates `bytes` bytes or ends the process with the report above.
void* allocate_or_die(std::size_t bytes);
[[noreturn]] void allocation_failed(std::size_t bytes);

template <class T>
struct ReportingAllocator {
  using value_type = T;
  ReportingAllocator() noexcept = default;
  template <class U>
  ReportingAllocator(const ReportingAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) allocation_failed(SIZE_MAX);
    return static_cast<T*>(allocate_or_die(count * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept;

  friend bool operator==(const ReportingAllocator&, const ReportingAllocator&) { return true; }
};

void release(void* p) noexcept;

template <class T>
void ReportingAllocator<T>::deallocate(T* p, std::size_t) noexcept {
  release(p);
}

// A vector whose storage comes from the reporting allocator; use it for every
// buffer whose size depends on the graph or on caller input.
template <class T>
using Vec = std::vector<T, ReportingAllocator<T>>;

}  // namespace tamsel
