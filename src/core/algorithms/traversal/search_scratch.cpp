// The per-thread SearchScratch behind ScratchLease. Each thread's scratch is
// found through a POSIX thread-specific key, which needs no lazily allocated
// thread-local block (whose allocation ends the process when memory is
// short), and is freed by the key's destructor when the thread ends. After
// fork the child's one thread keeps the parent thread's scratch, which is not
// leased at that point. Pure C++: no Python here.
#include "algorithms/traversal/search_scratch.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <new>

namespace tamsel::algorithms::traversal {

namespace {

pthread_key_t scratch_key;
bool key_made = false;
pthread_once_t key_once = PTHREAD_ONCE_INIT;

SearchScratch* make_scratch() { return new (allocate_or_die(sizeof(SearchScratch))) SearchScratch(); }

void free_scratch(void* p) {
  auto* s = static_cast<SearchScratch*>(p);
  s->~SearchScratch();
  release(s);
}

void make_key() { key_made = pthread_key_create(&scratch_key, free_scratch) == 0; }

// The thread's scratch, made on first use; nullptr when no key could be made
// or the thread's slot could not be set (the lease then owns a scratch).
SearchScratch* thread_scratch() {
  pthread_once(&key_once, make_key);
  if (!key_made) return nullptr;
  if (void* p = pthread_getspecific(scratch_key)) return static_cast<SearchScratch*>(p);
  SearchScratch* s = make_scratch();
  if (pthread_setspecific(scratch_key, s) != 0) {
    free_scratch(s);
    return nullptr;
  }
  return s;
}

}  // namespace

ScratchLease::ScratchLease() : scratch_(thread_scratch()), owned_(false), unwinding_(std::uncaught_exceptions()) {
  if (!scratch_ || scratch_->busy) {
    scratch_ = make_scratch();
    owned_ = true;
  }
  scratch_->busy = true;
}

ScratchLease::~ScratchLease() {
  if (owned_) {
    free_scratch(scratch_);
    return;
  }
  // A walk stopped by an exception may leave flags set that it did not get
  // to clear.
  if (std::uncaught_exceptions() > unwinding_) scratch_->flags_dirty = true;
  scratch_->busy = false;
}

std::uint8_t* flags_for(SearchScratch& s, std::uint64_t n) {
  if (s.flags_dirty) {
    std::fill(s.flags.begin(), s.flags.end(), std::uint8_t{0});
    s.flags_dirty = false;
  }
  if (s.flags.size() < n) s.flags.resize(static_cast<std::size_t>(n), 0);
  return s.flags.data();
}

void clear_marks(std::span<std::uint8_t> marks, std::span<const std::uint32_t> set) {
  // One scattered store costs about as much as filling a few cache lines.
  if (set.size() >= marks.size() / 16) {
    std::fill(marks.begin(), marks.end(), std::uint8_t{0});
    return;
  }
  for (const std::uint32_t v : set) marks[v] = 0;
}

}  // namespace tamsel::algorithms::traversal
