// The level-by-level breadth-first walk shared by bfs_lengths, bfs_edges
// and bfs_tree: the queue is the discovery order itself, a level is the
// stretch of it appended while the previous level was scanned, and the
// caller decides which levels are expanded and what is recorded for each
// discovery. Header-only so that each caller's loop is compiled with its own
// rule inlined. Pure C++: no Python here; runs without the interpreter lock.
#pragma once

#include <cstdint>

#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/check.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::traversal {

// How far ahead in the queue bfs_walk fetches a row's offsets and its targets.
inline constexpr std::size_t PREFETCH_ROWS = 16;
inline constexpr std::size_t PREFETCH_TARGETS = 8;

// Appends `source` and then every node it discovers to `order`, which must
// be empty, marking them in `seen` (n flags, all clear at the start; the
// caller clears the flags of `order` again to reuse them for another walk). The level of depth d (the source's level has depth 0) is
// scanned only when expand(d) holds; each scan visits the level's nodes in
// order and each node's row in slot order, and for every target not seen
// before appends it and calls found(parent, depth of the new node). The
// walk also ends after a scan that found nothing and, with
// STOP_WHEN_ALL_SEEN, as soon as all n nodes are seen (checked after each
// parent's row, as NetworkX's searches that return once len(seen) == n).
// Preconditions (internal failure otherwise): source < n, csr has n rows,
// targets below n.
template <bool STOP_WHEN_ALL_SEEN, class Expand, class Found>
void bfs_walk_with(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, Vec<std::uint32_t>& order,
                   std::uint8_t* seen, Expand&& expand, Found&& found) {
  TAMSEL_CHECK(source < n && csr.num_rows() == n, "BFS: source or row count out of range");
  order.push_back(source);
  if (!expand(std::uint64_t{0})) return;

  seen[source] = 1;
  std::uint64_t seen_count = 1;
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();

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
      const std::size_t queued = order.size();
      if (i + PREFETCH_ROWS < queued) prefetch(offsets + order[i + PREFETCH_ROWS]);
      if (i + PREFETCH_TARGETS < queued) prefetch(targets + offsets[order[i + PREFETCH_TARGETS]]);
      const std::uint32_t u = order[i];
      for (std::uint64_t slot = offsets[u], end = offsets[u + 1]; slot < end; ++slot) {
        const std::uint32_t v = targets[slot];
        TAMSEL_CHECK(v < n, "BFS: slot target out of range");
        if (seen[v]) continue;
        seen[v] = 1;
        ++seen_count;
        order.push_back(v);
        found(u, depth + 1);
      }
      if constexpr (STOP_WHEN_ALL_SEEN) {
        if (seen_count == n) return;
      }
    }
    if (order.size() == level_end) return;  // the scan found nothing new
    ++depth;
    if (!expand(depth)) return;
    level_begin = level_end;
    level_end = order.size();
  }
}

// bfs_walk_with flags of its own. `expand` must not have side effects: it
// is also asked once beforehand whether the source's level is expanded, so
// that a walk that ends at the source allocates no flags.
template <bool STOP_WHEN_ALL_SEEN, class Expand, class Found>
void bfs_walk(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, Vec<std::uint32_t>& order,
              Expand&& expand, Found&& found) {
  Vec<std::uint8_t> seen(expand(std::uint64_t{0}) ? n : 0, 0);
  bfs_walk_with<STOP_WHEN_ALL_SEEN>(csr, n, source, order, seen.data(), expand, found);
}

}  // namespace tamsel::algorithms::traversal
