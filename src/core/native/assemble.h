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
#include "support/prefetch.h"

namespace tamsel::native {

// Rows and, for every slot, the edge id of the entry it came from.
struct Rows {
  graph::Csr csr;
  Vec<std::uint32_t> slot_edge;
};

// A stable counting sort of entries (from, to, value) into rows by `from`:
// within a row the slots keep the order of the entries, and `payload`, when
// given, receives each entry's value at its slot. The entries are produced,
// in the same order each time, by for_each_entry(f, hint), which calls
// f(from, to, value) for each and may call hint(from) for an entry a few
// places ahead, so that the row's cursor is fetched before it is needed
// (the placement is a scattered read-modify-write per entry). It is run
// twice (count, then place). Every `from` is below n.
template <class Payload, class ForEachEntry>
graph::Csr place_rows(std::uint64_t n, ForEachEntry&& for_each_entry, Vec<Payload>* payload) {
  graph::Csr csr;
  Vec<std::uint64_t>& offsets = csr.offsets;
  resize_huge(offsets, n + 1);
  std::uint64_t* counts = offsets.data() + 1;
  for_each_entry([&](std::uint32_t from, std::uint32_t, Payload) { ++counts[from]; },
                 [&](std::uint32_t from) { prefetch(counts + from); });
  for (std::uint64_t i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
  Vec<std::uint64_t> cursor;
  resize_huge(cursor, n);
  std::copy(offsets.begin(), offsets.end() - 1, cursor.begin());
  resize_huge(csr.targets, offsets[n]);
  if (payload) resize_huge(*payload, offsets[n]);
  std::uint32_t* targets = csr.targets.data();
  Payload* values = payload ? payload->data() : nullptr;
  std::uint64_t* next = cursor.data();
  auto hint = [&](std::uint32_t from) { prefetch(next + from); };
  if (values) {
    for_each_entry(
        [&](std::uint32_t from, std::uint32_t to, Payload value) {
          const std::uint64_t p = next[from]++;
          targets[p] = to;
          values[p] = value;
        },
        hint);
  } else {
    for_each_entry([&](std::uint32_t from, std::uint32_t to, Payload) { targets[next[from]++] = to; }, hint);
  }
  return csr;
}

// place_rows with the edge id of every slot as its payload; for_each_entry(f)
// calls f(from, to, edge) and gives no hints.
template <class ForEachEntry>
Rows rows(std::uint64_t n, ForEachEntry&& for_each_entry) {
  Rows r;
  r.csr = place_rows<std::uint32_t>(n, [&](auto&& f, auto&&) { for_each_entry(f); }, &r.slot_edge);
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
