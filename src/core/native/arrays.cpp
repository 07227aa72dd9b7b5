// build_native_arrays without Python: validate, run the edge loop, assemble.
#include "native/arrays.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "native/assemble.h"
#include "native/builder.h"

namespace tamsel::native {
namespace {

// The i-th 8-byte little-endian value of `bytes`.
template <class T>
T load(const char* bytes, std::uint64_t i) {
  std::uint64_t raw;
  std::memcpy(&raw, bytes + 8 * i, 8);
  if constexpr (std::endian::native == std::endian::big) raw = __builtin_bswap64(raw);
  return std::bit_cast<T>(raw);
}

// The largest value of an endpoint array, or an error on a negative one.
Result<std::int64_t> largest_endpoint(const char* ids, std::uint64_t count) {
  std::int64_t top = 0;
  bool negative = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto x = load<std::int64_t>(ids, i);
    negative |= x < 0;
    top = x > top ? x : top;
  }
  if (negative) return value_error("node ids must be non-negative");
  return top;
}

}  // namespace

Result<graph::CoreGraph> build_arrays(std::string_view src, std::string_view dst,
                                      std::optional<std::string_view> weights,
                                      std::optional<std::uint64_t> num_nodes, bool directed,
                                      const std::string& weight) {
  const std::uint64_t edges = src.size() / 8;
  if (dst.size() / 8 != edges) return value_error("src and dst must have the same length");
  if (weights && weights->size() / 8 != edges) return value_error("weights must have one value per edge");
  TAMSEL_TRY_ASSIGN(const std::int64_t top_src, largest_endpoint(src.data(), edges));
  TAMSEL_TRY_ASSIGN(const std::int64_t top_dst, largest_endpoint(dst.data(), edges));
  const std::uint64_t needed = edges == 0 ? 0 : static_cast<std::uint64_t>(std::max(top_src, top_dst)) + 1;
  if (num_nodes && *num_nodes < needed) return value_error("num_nodes is smaller than the largest node id");
  const std::uint64_t n = num_nodes ? *num_nodes : needed;
  if (n > graph::MAX_NODES) return value_error("too many nodes");

  Builder builder(directed);
  builder.reserve(edges);
  // One column, made before the first edge: the end state is that of making
  // it at the first edge's value, since that edge's slot is overwritten.
  const std::uint32_t column = weights && edges > 0 ? builder.column(weight) : 0;
  if (weights && edges > 0) {
    builder.attrs[column].values.reserve(edges);
    builder.attrs[column].kinds.reserve(edges);
  }
  // Each new edge probes a table far larger than the caches; the probe of
  // edge i + AHEAD is started while edge i is handled.
  constexpr std::uint64_t AHEAD = 16;
  for (std::uint64_t i = 0; i < edges; ++i) {
    if (i + AHEAD < edges)
      builder.prefetch(static_cast<std::uint32_t>(load<std::int64_t>(src.data(), i + AHEAD)),
                       static_cast<std::uint32_t>(load<std::int64_t>(dst.data(), i + AHEAD)));
    const auto u = static_cast<std::uint32_t>(load<std::int64_t>(src.data(), i));
    const auto v = static_cast<std::uint32_t>(load<std::int64_t>(dst.data(), i));
    TAMSEL_TRY_ASSIGN(const std::uint32_t e, builder.edge(u, v));
    if (weights) {
      const double w = load<double>(weights->data(), i);
      if (std::isnan(w)) return value_error("NaN edge weights are not supported by tamsel graphs");
      builder.set(column, e, graph::ValueKind::Float, w);
    }
  }
  return assemble(std::move(builder), n);
}

}  // namespace tamsel::native
