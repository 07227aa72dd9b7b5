// The process-wide worker pool and its data-parallel loops over index
// ranges. The pool is made by the first loop of the process (never at
// import) and again in a child after fork(); its workers are detached,
// unnamed, live until the process ends and never touch Python. A loop's
// caller takes part in its own loop, so loops started by several threads at
// once (or from inside another loop's item) always finish. Floating-point
// totals are never formed here: callers add per-item results afterwards in
// input order. Pure C++: no Python here.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "support/alloc.h"

namespace tamsel::parallel {

// Pool size: TAMSEL_NUM_THREADS when it holds a positive integer, else the
// logical processors online, else 1. Creates the pool on first use.
std::size_t num_threads();

namespace detail {

// Runs piece(ctx, begin, end) over a split of [0, count) (count >= 2) on the
// pool and the calling thread, returning once every piece has ended. The
// first exception thrown by a piece is rethrown here after that; pieces not
// yet started are then skipped. `stop` lets a running piece end early once
// another piece has failed.
using PieceFn = void (*)(void* ctx, std::size_t begin, std::size_t end, const std::atomic<bool>* stop);
void run_pieces(std::size_t count, PieceFn piece, void* ctx);

}  // namespace detail

// Runs body(scratch, i) for every i in [0, count). The range is split into
// pieces; each piece makes its scratch once with make_scratch() and runs its
// items in index order on one thread. count < 2 runs on the calling thread.
// Every call looks the pool up first (the pool is created by the first call
// in the process, even with count 0). An exception thrown by an item is
// rethrown on the caller after every piece has ended.
template <class MakeScratch, class Body>
void for_each(std::size_t count, MakeScratch&& make_scratch, Body&& body) {
  (void)num_threads();
  if (count == 0) return;
  if (count == 1) {
    auto scratch = make_scratch();
    body(scratch, std::size_t{0});
    return;
  }
  struct Ctx {
    MakeScratch& make_scratch;
    Body& body;
  } ctx{make_scratch, body};
  detail::run_pieces(
      count,
      [](void* p, std::size_t begin, std::size_t end, const std::atomic<bool>* stop) {
        Ctx& c = *static_cast<Ctx*>(p);
        auto scratch = c.make_scratch();
        for (std::size_t i = begin; i < end; ++i) {
          if (stop->load(std::memory_order_relaxed)) return;
          c.body(scratch, i);
        }
      },
      &ctx);
}

// The same, collecting body's return values by index.
template <class R, class MakeScratch, class Body>
Vec<R> map(std::size_t count, MakeScratch&& make_scratch, Body&& body) {
  if constexpr (std::is_default_constructible_v<R>) {
    Vec<R> out(count);
    for_each(count, make_scratch, [&](auto& scratch, std::size_t i) { out[i] = body(scratch, i); });
    return out;
  } else {
    Vec<std::optional<R>> slots(count);
    for_each(count, make_scratch, [&](auto& scratch, std::size_t i) { slots[i].emplace(body(scratch, i)); });
    Vec<R> out;
    out.reserve(count);
    for (auto& s : slots) out.push_back(std::move(*s));
    return out;
  }
}

}  // namespace tamsel::parallel
