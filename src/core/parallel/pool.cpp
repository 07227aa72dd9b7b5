// The worker pool behind parallel::for_each and parallel::map. One pool per
// process, made on first use: size-1 detached workers plus the caller of each
// loop, which claims pieces of its own loop until none is left and then
// sleeps until the pieces taken by workers have ended. Because every caller
// can finish its own loop alone, loops started at once by several threads,
// or from inside an item of another loop, cannot deadlock. After fork() the
// child forgets the parent's pool (its workers do not exist there) and makes
// a fresh one on its next loop. The pool is never freed: workers may still
// wait on its condition variable while the process exits.
#include "parallel/pool.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

#include "support/per_thread.h"

namespace tamsel::parallel {
namespace {

struct Loop {
  detail::PieceFn piece;
  void* ctx;
  std::size_t count;
  std::size_t pieces;
  std::size_t next = 0;        // first unclaimed piece
  std::size_t unfinished = 0;  // pieces claimed or unclaimed that have not ended
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  std::condition_variable done;
};

struct Pool {
  pid_t pid;
  std::size_t size;
  std::mutex mutex;
  std::condition_variable work;
  std::deque<Loop*, ReportingAllocator<Loop*>> queue;  // loops with unclaimed pieces, oldest first
  std::size_t started = 0;  // workers that have made their per-thread state
  std::condition_variable ready;
};

std::mutex create_mutex;
std::atomic<Pool*> current{nullptr};
bool fork_handlers_installed = false;

std::size_t configured_size() {
  // A positive decimal integer, nothing else; anything else falls back.
  if (const char* s = std::getenv("TAMSEL_NUM_THREADS"); s && *s) {
    std::size_t v = 0;
    bool ok = true;
    for (const char* p = s; *p; ++p) {
      if (*p < '0' || *p > '9' || v > (SIZE_MAX - 9) / 10) {
        ok = false;
        break;
      }
      v = v * 10 + static_cast<std::size_t>(*p - '0');
    }
    if (ok && v > 0) return v;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

// Piece k of `pieces` near-equal consecutive ranges of [0, count).
std::size_t piece_begin(const Loop& loop, std::size_t k) {
  const std::size_t base = loop.count / loop.pieces, extra = loop.count % loop.pieces;
  return k * base + std::min(k, extra);
}

// Runs piece k of `loop` and records its end; called without the pool lock.
void run_claimed(Pool& pool, Loop& loop, std::size_t k) {
  std::exception_ptr failure;
  try {
    loop.piece(loop.ctx, piece_begin(loop, k), piece_begin(loop, k + 1), &loop.stop);
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard lock(pool.mutex);
  if (failure) {
    if (!loop.failure) loop.failure = failure;
    loop.stop.store(true, std::memory_order_relaxed);
    if (loop.next < loop.pieces) {
      // Drop the pieces nobody has claimed yet.
      loop.unfinished -= loop.pieces - loop.next;
      loop.next = loop.pieces;
      pool.queue.erase(std::find(pool.queue.begin(), pool.queue.end(), &loop));
    }
  }
  // Notify with the lock held: the caller may destroy `loop` once it sees 0.
  if (--loop.unfinished == 0) loop.done.notify_all();
}

// Claims the next piece of `loop` (pool lock held); the loop leaves the queue
// with its last piece.
std::size_t claim(Pool& pool, Loop& loop) {
  const std::size_t k = loop.next++;
  if (loop.next == loop.pieces) pool.queue.erase(std::find(pool.queue.begin(), pool.queue.end(), &loop));
  return k;
}

[[noreturn]] void worker(Pool* pool) {
  // While the pool is being made, memory is as free as it will be: a piece
  // that fails later finds the exception state it throws into already made.
  prepare_thread();
  std::unique_lock lock(pool->mutex);
  ++pool->started;
  pool->ready.notify_all();
  for (;;) {
    pool->work.wait(lock, [&] { return !pool->queue.empty(); });
    Loop& loop = *pool->queue.front();
    const std::size_t k = claim(*pool, loop);
    lock.unlock();
    run_claimed(*pool, loop, k);
    lock.lock();
  }
}

void forget_pool_in_child() {
  // The parent's workers do not exist here and its pool lock may be held by
  // one of them: leave that pool behind and make a new one on demand.
  current.store(nullptr, std::memory_order_relaxed);
  create_mutex.unlock();
}

void* worker_main(void* pool) { worker(static_cast<Pool*>(pool)); }

Pool* make_pool() {
  // Made without the C++ allocator, so that a failure reports its size.
  auto* pool = new (allocate_or_die(sizeof(Pool))) Pool;
  pool->pid = getpid();
  pool->size = configured_size();
  // Workers get every signal blocked, so that signals reach the
  // interpreter's own threads.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::size_t spawned = 0;
  for (std::size_t i = 1; i < pool->size; ++i) {
    pthread_t thread;
    // No room for another thread: fewer workers, and callers run the
    // remaining pieces themselves.
    if (pthread_create(&thread, nullptr, worker_main, pool) != 0) break;
    pthread_detach(thread);
    ++spawned;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // The first loop starts once every worker has made its per-thread state.
  std::unique_lock lock(pool->mutex);
  pool->ready.wait(lock, [&] { return pool->started == spawned; });
  return pool;
}

Pool& get_pool() {
  Pool* pool = current.load(std::memory_order_acquire);
  if (pool && pool->pid == getpid()) [[likely]]
    return *pool;
  std::lock_guard lock(create_mutex);
  pool = current.load(std::memory_order_relaxed);
  if (!pool || pool->pid != getpid()) {
    if (!fork_handlers_installed) {
      pthread_atfork([] { create_mutex.lock(); }, [] { create_mutex.unlock(); }, forget_pool_in_child);
      fork_handlers_installed = true;
    }
    pool = make_pool();
    current.store(pool, std::memory_order_release);
  }
  return *pool;
}

}  // namespace

std::size_t num_threads() { return get_pool().size; }

namespace detail {

void run_pieces(std::size_t count, PieceFn piece, void* ctx) {
  Pool& pool = get_pool();
  Loop loop{.piece = piece, .ctx = ctx, .count = count, .pieces = 1};
  // A few pieces per thread balance uneven items while keeping the number of
  // scratch states small; a pool of one runs the whole range as one piece.
  if (pool.size > 1) loop.pieces = std::min(count, pool.size * 4);
  loop.unfinished = loop.pieces;

  std::unique_lock lock(pool.mutex);
  if (loop.pieces > 1) {
    pool.queue.push_back(&loop);
    pool.work.notify_all();
  }
  while (loop.next < loop.pieces) {
    const std::size_t k = loop.pieces > 1 ? claim(pool, loop) : loop.next++;
    lock.unlock();
    run_claimed(pool, loop, k);
    lock.lock();
  }
  loop.done.wait(lock, [&] { return loop.unfinished == 0; });
  lock.unlock();
  if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace detail
}  // namespace tamsel::parallel
