// The writer of the serialized graph form: appends every field of a CoreGraph
// to one growing buffer, little-endian, without padding. Weight columns are
// written in ascending byte order of their names (the maps iterate in a
// per-process random order); native attribute columns in stored order.
// Pure C++: no Python here.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "serialize/serialize.h"
#include "support/alloc.h"

namespace tamsel::serialize {
namespace {

class Writer {
 public:
  void raw(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
  void u64(std::uint64_t v) { put(&v, 1); }
  void flag(bool v) { buf_.push_back(v ? 1 : 0); }
  void str(std::string_view s) {
    u64(s.size());
    raw(s);
  }
  void f64s(std::span<const double> v) {
    u64(v.size());
    put(v.data(), v.size());  // bit patterns, NaN payloads included
  }
  void u32s(std::span<const std::uint32_t> v) {
    u64(v.size());
    put(v.data(), v.size());
  }
  void bytes(std::span<const std::uint8_t> v) {
    u64(v.size());
    buf_.insert(buf_.end(), v.begin(), v.end());
  }
  // offsets count and offsets, then targets count and targets.
  void csr(const graph::Csr& c) {
    u64(c.offsets.size());
    put(c.offsets.data(), c.offsets.size());
    u32s(c.targets);
  }

  Vec<std::uint8_t> take() && { return std::move(buf_); }

 private:
  // Appends `count` values of T, each as its little-endian bytes.
  template <class T>
  void put(const T* values, std::size_t count) {
    const std::size_t at = buf_.size();
    buf_.resize(at + count * sizeof(T));
    std::uint8_t* dst = buf_.data() + at;
    if constexpr (std::endian::native == std::endian::little) {
      if (count) std::memcpy(dst, values, count * sizeof(T));
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t native[sizeof(T)];
        std::memcpy(native, &values[i], sizeof(T));
        for (std::size_t b = 0; b < sizeof(T); ++b) dst[i * sizeof(T) + b] = native[sizeof(T) - 1 - b];
      }
    }
  }

  Vec<std::uint8_t> buf_;
};

// The entries of a string map in ascending byte order of their keys.
template <class Map>
Vec<const typename Map::value_type*> sorted_entries(const Map& map) {
  Vec<const typename Map::value_type*> entries;
  entries.reserve(map.size());
  for (const auto& entry : map) entries.push_back(&entry);
  // string_view compares its chars as unsigned bytes, like memcmp.
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    return std::string_view(a->first) < std::string_view(b->first);
  });
  return entries;
}

}  // namespace

Vec<std::uint8_t> to_bytes(const graph::CoreGraph& g) {
  Writer w;
  w.raw("TMS3");
  w.u64(g.n);
  w.flag(g.directed);
  w.csr(g.out);
  w.flag(g.pred.has_value());
  if (g.pred) w.csr(*g.pred);

  const auto columns = sorted_entries(g.weights);
  w.u64(columns.size());
  for (const auto* entry : columns) {
    const graph::Weights& c = entry->second;
    w.str(entry->first);
    w.f64s(c.values);
    w.flag(c.pred_values.has_value());
    if (c.pred_values) w.f64s(*c.pred_values);
    w.flag(c.flags.all_int);
    w.flag(c.flags.has_hidden);
    w.flag(c.flags.any_int);
  }

  const graph::ExactPred* exact = g.exact_pred.get();
  w.flag(exact != nullptr);
  if (exact) {
    w.csr(exact->csr);
    const auto exact_columns = sorted_entries(exact->weights);
    w.u64(exact_columns.size());
    for (const auto* entry : exact_columns) {
      w.str(entry->first);
      w.f64s(entry->second);
    }
  }

  w.flag(g.pred_exact);
  w.flag(g.native.has_value());
  if (g.native) {
    const graph::NativeEdges& ne = *g.native;
    w.u32s(ne.src);
    w.u32s(ne.dst);
    w.u32s(ne.slot_edge);
    w.u64(ne.attrs.size());
    for (const graph::EdgeAttr& a : ne.attrs) {
      w.str(a.name);
      w.f64s(a.values);
      w.bytes(a.kinds);
    }
  }
  return std::move(w).take();
}

}  // namespace tamsel::serialize
