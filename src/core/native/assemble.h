// Turning a filled Builder into a CoreGraph: rows by stable counting sort of
// the edge entries (the same routine for successor and predecessor rows),
// slot weight columns gathered from the per-edge columns, and the native edge
// list kept in the graph. Pure C++: no Python here; runs in O(n + m).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "graph/core_graph.h"
#include "native/builder.h"
#include "support/huge_pages.h"

namespace tamsel::native {

// Rows and, for every slot, the edge id of the entry it came from.
struct Rows {
  graph::Csr csr;
  Vec<std::uint32_t> slot_edge;
};

// A stable counting sort of entries (from, to, edge) into rows by `from`:
// within a row the slots keep the order of the entries. The entries are
// produced, in the same order each time, by for_each_entry(f), which calls
// f(from, to, edge) for each; it is run twice (count, then place). Every
// `from` is below n.
template <class ForEachEntry>
Rows rows(std::uint64_t n, ForEachEntry&& for_each_entry) {
  Rows r;
  Vec<std::uint64_t>& offsets = r.csr.offsets;
  resize_huge(offsets, n + 1);
  for_each_entry([&](std::uint32_t from, std::uint32_t, std::uint32_t) { ++offsets[from + 1]; });
  for (std::uint64_t i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
  Vec<std::uint64_t> cursor;
  resize_huge(cursor, n);
  std::copy(offsets.begin(), offsets.end() - 1, cursor.begin());
  resize_huge(r.csr.targets, offsets[n]);
  resize_huge(r.slot_edge, offsets[n]);
  std::uint32_t* targets = r.csr.targets.data();
  std::uint32_t* slot_edge = r.slot_edge.data();
  std::uint64_t* next = cursor.data();
  for_each_entry([&](std::uint32_t from, std::uint32_t to, std::uint32_t edge) {
    const std::uint64_t p = next[from]++;
    targets[p] = to;
    slot_edge[p] = edge;
  });
  return r;
}

// One weight per slot from a per-edge column: absent -> 1.0, None -> NaN,
// any other kind -> the stored value.
Vec<double> entry_weights(const graph::EdgeAttr& column, std::span<const std::uint32_t> slot_edge);

// The natively built graph of `builder` over n nodes (every endpoint below
// n): rows in ascending edge id, exact predecessor rows, one Weights per
// column, and the builder's edges and columns as its NativeEdges.
graph::CoreGraph assemble(Builder&& builder, std::uint64_t n);

}  // namespace tamsel::native
