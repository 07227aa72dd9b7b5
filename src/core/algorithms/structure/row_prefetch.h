// Fetch-ahead hints for walks that visit short rows in a scattered order
// (bucket order, a caller's visiting order) and read per-node state at each
// target: the row bounds of a node a few steps on, then its targets, then the
// state its first targets index, so that each arrives as the walk reaches it.
// Only hints: a node that turns out not to come next costs nothing but the
// fetch. Pure C++: no Python here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graph/core_graph.h"
#include "support/prefetch.h"

namespace tamsel::algorithms {

// Targets whose state is fetched ahead, within a row and at a row's start.
inline constexpr std::size_t FETCH_AHEAD = 8;

// Stages of the pipeline for the nodes three, two and one steps on:
// row bounds, row targets, and fetch(t) for the row's first targets.
inline void prefetch_row_bounds(const graph::Csr& rows, std::uint32_t v) { prefetch(&rows.offsets[v]); }

inline void prefetch_row_targets(const graph::Csr& rows, std::uint32_t v) {
  prefetch(rows.targets.data() + rows.offsets[v]);
}

template <class Fetch>
inline void prefetch_row_states(const graph::Csr& rows, std::uint32_t v, Fetch&& fetch) {
  const auto row = rows.neighbors(v);
  for (std::size_t j = 0; j < row.size() && j < FETCH_AHEAD; ++j) fetch(row[j]);
}

// All three stages for the walk's step `i` of `count`, `node_at(k)` giving the
// node of step k.
template <class NodeAt, class Fetch>
inline void prefetch_ahead(const graph::Csr& rows, std::uint64_t i, std::uint64_t count, NodeAt&& node_at,
                           Fetch&& fetch) {
  if (i + 3 < count) prefetch_row_bounds(rows, node_at(i + 3));
  if (i + 2 < count) prefetch_row_targets(rows, node_at(i + 2));
  if (i + 1 < count) prefetch_row_states(rows, node_at(i + 1), fetch);
}

// visit(t) for every target of `row` in order, fetch(t) FETCH_AHEAD targets
// before it is visited.
template <class Fetch, class Visit>
inline void walk_row(std::span<const std::uint32_t> row, Fetch&& fetch, Visit&& visit) {
  for (std::size_t j = 0; j < row.size(); ++j) {
    if (j + FETCH_AHEAD < row.size()) fetch(row[j + FETCH_AHEAD]);
    visit(row[j]);
  }
}

}  // namespace tamsel::algorithms
