// Reporting allocation for graph-sized buffers.
#include "support/alloc.h"

#include <cstdio>
#include <cstdlib>

namespace tamsel {

void allocation_failed(std::size_t bytes) {
  std::fprintf(stderr, "memory allocation of %zu bytes failed\n", bytes);
  // abort() need not flush open streams, so the report goes out first.
  std::fflush(stderr);
  std::abort();
}

void* allocate_or_die(std::size_t bytes) {
  // malloc(0) may return null, which would look like a failure, so zero bytes become one.
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) allocation_failed(bytes);
  return p;
}

void release(void* p) noexcept { std::free(p); }

}  // namespace tamsel
