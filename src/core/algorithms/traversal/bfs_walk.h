// The level-by-level breadth-first walk shared by bfs_lengths, bfs_edges
// and bfs_tree: the queue is the discovery order itself, a level is the
// stretch of it appended while the previous level was scanned, and the
// caller decides which levels are expanded and what is recorded for each
// discovery. Header-only so that each caller's loop is compiled with its own
// rule inlined. Pure C++: no Python here; runs without the interpreter lock.
// Owned by traversal; the paths module (bfs_tree) builds on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "algorithms/traversal/search_scratch.h"
#include "graph/core_graph.h"
#include "parallel/pool.h"
#include "support/alloc.h"
#include "support/check.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::traversal {

// How far ahead in the queue bfs_walk fetches a row's offsets and its targets.
inline constexpr std::size_t PREFETCH_ROWS = 16;
inline constexpr std::size_t PREFETCH_TARGETS = 8;

// Fills `order` with `source` and then every node it discovers, and
// `labels` (parallel to `order`) with `source_label` and then label(parent,
// depth of the new node) for each discovery; both must be empty. Discovered
// nodes are marked in `seen` (n flags, each 0 or 1, all clear at the start;
// the caller clears the flags of `order` again to reuse them for another
// walk). The level of depth d (the source's level has depth 0) is scanned
// only when expand(d) holds; each scan visits the level's nodes in order and
// each node's row in slot order, appending every target not seen before. The
// walk also ends after a scan that found nothing and, with
// STOP_WHEN_ALL_SEEN, as soon as all n nodes are seen (checked after each
// parent's row, as NetworkX's searches that return once len(seen) == n).
// `label` must be cheap and free of side effects: it is asked once per row.
// Preconditions (internal failure otherwise): source < n, csr has n rows,
// targets below n.
template <bool STOP_WHEN_ALL_SEEN, class Expand, class Label>
void bfs_walk_with(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, Vec<std::uint32_t>& order,
                   Vec<std::uint32_t>& labels, std::uint32_t source_label, std::uint8_t* seen, Expand&& expand,
                   Label&& label) {
  TAMSEL_CHECK(source < n && csr.num_rows() == n, "BFS: source or row count out of range");
  TAMSEL_CHECK(order.empty() && labels.empty(), "BFS: output lists not empty");
  order.push_back(source);
  labels.push_back(source_label);
  if (!expand(std::uint64_t{0})) return;

  seen[source] = 1;
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  // Every target of a row is written at the end of the queue and the end
  // moves on only for a new node, which needs no branch on the flag: whether
  // a target is new is unpredictable, a mispredicted branch per slot costs
  // more than the two stores. The lists are sized ahead of each row; a write
  // lands at most at index n (every node seen), so they never exceed n + 1.
  std::size_t tail = 1;
  const auto room = [&](std::uint64_t slots) {
    const std::uint64_t want = std::min<std::uint64_t>(n + 1, tail + slots);
    if (want <= order.size()) return;
    const std::uint64_t doubled = std::max<std::uint64_t>(want, 2 * order.size());
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(n + 1, doubled));
    order.resize(size);
    labels.resize(size);
  };
  const auto finish = [&] {
    order.resize(tail);
    labels.resize(tail);
  };

  // level = [source]; depth = 0
  // while expand(depth):
  //     for u in level: for v in adj[u]: if v not in seen: seen.add(v); next.append(v)
  //     if not next: break
  //     level = next; depth += 1
  std::size_t level_begin = 0, level_end = 1;
  std::uint64_t depth = 0;
  for (;;) {
    for (std::size_t i = level_begin; i < level_end; ++i) {
      // The rows of the nodes a few places ahead in the queue lie scattered
      // in memory: fetch their offsets, then their targets, ahead of use.
      std::uint32_t* queue = order.data();
      if (i + PREFETCH_ROWS < tail) prefetch(offsets + queue[i + PREFETCH_ROWS]);
      if (i + PREFETCH_TARGETS < tail) prefetch(targets + offsets[queue[i + PREFETCH_TARGETS]]);
      const std::uint32_t u = queue[i];
      const std::uint64_t begin = offsets[u], end = offsets[u + 1];
      room(end - begin);
      queue = order.data();
      std::uint32_t* row_labels = labels.data();
      const std::uint32_t value = label(u, depth + 1);
      for (std::uint64_t slot = begin; slot < end; ++slot) {
        const std::uint32_t v = targets[slot];
        TAMSEL_CHECK(v < n, "BFS: slot target out of range");
        queue[tail] = v;
        row_labels[tail] = value;
        tail += seen[v] ^ 1u;
        seen[v] = 1;
      }
      if constexpr (STOP_WHEN_ALL_SEEN) {
        if (tail == n) return finish();
      }
    }
    if (tail == level_end) return finish();  // the scan found nothing new
    ++depth;
    if (!expand(depth)) return finish();
    level_begin = level_end;
    level_end = tail;
  }
}

// bfs_walk_with the flags of the thread's search scratch, cleared again
// before it returns (also when the walk fails). `expand` must not have side
// effects: it is also asked once beforehand whether the source's level is
// expanded, so that a walk that ends at the source touches no flags.
template <bool STOP_WHEN_ALL_SEEN, class Expand, class Label>
void bfs_walk(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, Vec<std::uint32_t>& order,
              Vec<std::uint32_t>& labels, std::uint32_t source_label, Expand&& expand, Label&& label) {
  if (!expand(std::uint64_t{0})) {
    bfs_walk_with<STOP_WHEN_ALL_SEEN>(csr, n, source, order, labels, source_label, nullptr, expand, label);
    return;
  }
  ScratchLease scratch;
  std::uint8_t* seen = flags_for(*scratch, n);
  bfs_walk_with<STOP_WHEN_ALL_SEEN>(csr, n, source, order, labels, source_label, seen, expand, label);
  clear_marks(std::span(seen, static_cast<std::size_t>(n)), order);
}

// search(source) for every entry of `sources` on the worker pool; entry i
// is the search from sources[i]. Each search walks with its pool thread's
// search scratch, so nothing of size n is made per search.
template <class Result, class Search>
Vec<Result> for_each_source(std::span<const std::uint32_t> sources, Search&& search) {
  struct NoState {};
  return parallel::map<Result>(
      sources.size(), [] { return NoState{}; }, [&](NoState&, std::size_t i) { return search(sources[i]); });
}

}  // namespace tamsel::algorithms::traversal
