// The graph under construction shared by build_native and
// build_native_arrays: the edge list in insertion order, with repeated edges
// collapsed into their first edge id, and one attribute column per name in
// order of first appearance. Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <string_view>

#include "graph/core_graph.h"
#include "native/edge_index.h"
#include "support/alloc.h"

namespace tamsel::native {

struct Builder {
  Vec<std::uint32_t> src;        // first endpoint of each edge id, as given
  Vec<std::uint32_t> dst;        // second endpoint of each edge id, as given
  Vec<graph::EdgeAttr> attrs;  // one value and kind per edge id each
  EdgeIndex edge_index;          // (u, v), or (min, max) when undirected -> edge id
  StringMap<std::uint32_t> attr_index;  // name -> index into attrs
  bool directed = false;

  explicit Builder(bool is_directed) : directed(is_directed) {}

  // Room for `count` distinct edges without growth.
  void reserve(std::uint64_t count);

  // The edge id of (u, v): an existing id when the pair (either orientation
  // when undirected) was seen before, else a new id, with every existing
  // column extended by an absent value. ValueError "too many edges" when
  // 4294967295 edges exist. u and v are positions, so never 4294967295.
  Result<std::uint32_t> edge(std::uint32_t u, std::uint32_t v);

  // Stores one attribute value, replacing an earlier one for the same edge
  // and name; a new name gets a column back-filled with absent values.
  void set_attr(std::uint32_t edge, std::string_view name, graph::ValueKind kind, double value);

  // The column of `name`, appended (back-filled with absent values) when new.
  std::uint32_t column(std::string_view name);
  // Stores one value in column `column` (from column()).
  void set(std::uint32_t column, std::uint32_t edge, graph::ValueKind kind, double value) {
    attrs[column].values[edge] = value;
    attrs[column].kinds[edge] = static_cast<std::uint8_t>(kind);
  }

  // Hints the map slot of (u, v) into the cache ahead of edge(u, v).
  void prefetch(std::uint32_t u, std::uint32_t v) const { edge_index.prefetch(key(u, v)); }

  // The map key of (u, v).
  std::uint64_t key(std::uint32_t u, std::uint32_t v) const {
    if (!directed && v < u) std::swap(u, v);
    return (std::uint64_t{u} << 32) | v;
  }
};

}  // namespace tamsel::native
