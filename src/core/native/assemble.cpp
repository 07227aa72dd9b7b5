// native::assemble and native::entry_weights.
#include "native/assemble.h"

#include <limits>

namespace tamsel::native {

Vec<double> entry_weights(const graph::EdgeAttr& column, std::span<const std::uint32_t> slot_edge) {
  const double* values = column.values.data();
  const std::uint8_t* kinds = column.kinds.data();
  constexpr auto absent = static_cast<std::uint8_t>(graph::ValueKind::Absent);
  constexpr auto none = static_cast<std::uint8_t>(graph::ValueKind::None);
  Vec<double> out;
  resize_huge(out, slot_edge.size());
  // Without absent or None values every slot takes the stored value, and
  // the per-slot read of the kinds (a second random access) is skipped.
  bool stored_only = true;
  for (const std::uint8_t k : column.kinds) stored_only &= k != absent && k != none;
  if (stored_only) {
    for (std::size_t s = 0; s < slot_edge.size(); ++s) out[s] = values[slot_edge[s]];
    return out;
  }
  for (std::size_t s = 0; s < slot_edge.size(); ++s) {
    const std::uint32_t e = slot_edge[s];
    const std::uint8_t k = kinds[e];
    out[s] = k == absent ? 1.0 : k == none ? std::numeric_limits<double>::quiet_NaN() : values[e];
  }
  return out;
}

graph::CoreGraph assemble(Builder&& builder, std::uint64_t n) {
  const std::uint32_t* src = builder.src.data();
  const std::uint32_t* dst = builder.dst.data();
  const auto edges = static_cast<std::uint32_t>(builder.src.size());
  graph::CoreGraph g;
  g.n = n;
  g.directed = builder.directed;
  g.pred_exact = true;

  // Entries by ascending edge id: undirected (u, v, i) and, unless a
  // self-loop, (v, u, i); directed (u, v, i) out and (v, u, i) in.
  Rows out;
  Rows in;
  if (builder.directed) {
    out = rows(n, [&](auto&& f) {
      for (std::uint32_t i = 0; i < edges; ++i) f(src[i], dst[i], i);
    });
    in = rows(n, [&](auto&& f) {
      for (std::uint32_t i = 0; i < edges; ++i) f(dst[i], src[i], i);
    });
  } else {
    out = rows(n, [&](auto&& f) {
      for (std::uint32_t i = 0; i < edges; ++i) {
        f(src[i], dst[i], i);
        if (src[i] != dst[i]) f(dst[i], src[i], i);
      }
    });
  }

  // The flags run over edge ids, not slots: an absent value weighs 1.0 and
  // so counts as an int.
  for (const graph::EdgeAttr& c : builder.attrs) {
    graph::Weights w;
    w.values = entry_weights(c, out.slot_edge);
    if (builder.directed) w.pred_values = entry_weights(c, in.slot_edge);
    bool any_float = false, any_none = false, any_int = false;
    for (const std::uint8_t k : c.kinds) {
      switch (static_cast<graph::ValueKind>(k)) {
        case graph::ValueKind::Float: any_float = true; break;
        case graph::ValueKind::None: any_none = true; break;
        default: any_int = true; break;  // absent, int, bool
      }
    }
    w.flags = {.all_int = !any_float, .has_hidden = any_none, .any_int = any_int};
    g.weights.insert_or_assign(c.name, std::move(w));
  }

  g.out = std::move(out.csr);
  if (builder.directed) g.pred = std::move(in.csr);
  graph::NativeEdges native;
  native.src = std::move(builder.src);
  native.dst = std::move(builder.dst);
  native.attrs = std::move(builder.attrs);
  native.slot_edge = std::move(out.slot_edge);
  g.native = std::move(native);
  return g;
}

}  // namespace tamsel::native
