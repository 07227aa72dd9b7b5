// Making the per-thread runtime state up front (see per_thread.h).
#include "support/per_thread.h"

#include <cxxabi.h>

#include <cstddef>
#include <cstdlib>

#include "support/alloc.h"

namespace tamsel {
namespace {

TAMSEL_STATIC_TLS thread_local bool prepared = false;

// Room made and given back before the blocks are made, so that their small
// allocations are served from it: more than the exception state, a grown
// table of the thread's blocks and malloc's own per-thread cache together
// need. When it cannot be had, the thread's first throw could not be made
// either.
constexpr std::size_t ROOM = 64 << 10;

}  // namespace

void prepare_thread() noexcept {
  if (prepared) [[likely]]
    return;
  void* room = std::malloc(ROOM);
  if (!room) allocation_failed(ROOM);
  std::free(room);
  // The first access to the C++ runtime's exception state allocates the
  // thread's block of its thread-local storage (the call is const: use it).
  prepared = abi::__cxa_get_globals() != nullptr;
}

}  // namespace tamsel
