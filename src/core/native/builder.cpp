// Builder: edge ids by first insertion, attribute columns by first name.
#include "native/builder.h"

namespace tamsel::native {
namespace {

constexpr std::uint64_t MAX_EDGES = 4294967295ull;  // ids 0..4294967294

}  // namespace

void Builder::reserve(std::uint64_t count) {
  src.reserve(count);
  dst.reserve(count);
  // The index is given ids and this callback, which rebuilds an edge's key from its endpoints.
  edge_index.reserve(count, [this](std::uint32_t id) { return key(src[id], dst[id]); });
}

Result<std::uint32_t> Builder::edge(std::uint32_t u, std::uint32_t v) {
  const auto key_of = [this](std::uint32_t id) { return key(src[id], dst[id]); };
  // Room is made before the probe because insert_at reuses the probed place, which growing the
  // table afterwards could make stale.
  edge_index.make_room(key_of);
  const EdgeIndex::Probe p = edge_index.probe(key(u, v), key_of);
  if (p.id != EdgeIndex::EMPTY) return p.id;
  // Checked after the lookup, so a full builder still returns the id of a repeated edge and
  // refuses only new ones.
  if (src.size() >= MAX_EDGES) return value_error("too many edges");
  const auto id = static_cast<std::uint32_t>(src.size());
  edge_index.insert_at(p, id);
  src.push_back(u);
  dst.push_back(v);
  // Every column grows with src, so an edge id is a valid index in each of them.
  for (graph::EdgeAttr& a : attrs) {
    a.values.push_back(0.0);
    a.kinds.push_back(static_cast<std::uint8_t>(graph::ValueKind::Absent));
  }
  return id;
}

std::uint32_t Builder::column(std::string_view name) {
  if (auto it = attr_index.find(name); it != attr_index.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(attrs.size());
  graph::EdgeAttr a;
  a.name = std::string(name);
  // Edges added earlier are filled in as absent: a column first named after three edges starts
  // with three such entries.
  a.values.assign(src.size(), 0.0);
  a.kinds.assign(src.size(), static_cast<std::uint8_t>(graph::ValueKind::Absent));
  attrs.push_back(std::move(a));
  attr_index.emplace(std::string(name), index);
  return index;
}

void Builder::set_attr(std::uint32_t edge, std::string_view name, graph::ValueKind kind, double value) {
  set(column(name), edge, kind, value);
}

}  // namespace tamsel::native
