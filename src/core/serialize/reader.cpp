// The reader of the serialized graph form. The bytes come from anywhere (a
// pickle is untrusted input), so every primitive checks what it reads: a
// count is compared with the bytes left before its array is reserved, so a
// corrupt count can never make the reader reserve more than the data could
// fill, and every position and edge id is range-checked before the graph is
// assembled. Rows that no graph can have are refused too: predecessor rows
// that are not the transpose of the successor rows, undirected rows that are
// not symmetric, exact predecessor rows that are not a reordering of the
// predecessor rows (each a linear check). Any fault is the single
// malformed() error and nothing is built.
// Pure C++: no Python here.
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "serialize/serialize.h"

namespace tamsel::serialize {
namespace {

constexpr std::uint64_t MAX_U64_COUNT = std::uint64_t{1} << 61;  // counts of 8-byte items stay below
constexpr std::uint64_t MAX_U32_COUNT = std::uint64_t{1} << 62;  // counts of 4-byte items stay below

// Strict UTF-8 as Python decodes it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < len) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i < len; ++i)
      if (!cont(p[i])) return false;
    p += len;
  }
  return true;
}

class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, std::size_t pos) : data_(data), pos_(pos) {}

  std::size_t left() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ == data_.size(); }

  Result<std::uint64_t> u64() {
    if (left() < 8) return malformed();
    std::uint64_t v;
    get(&v, 1);
    return v;
  }

  // A count of items of at least one byte each: not more than the bytes left.
  Result<std::uint64_t> len() {
    TAMSEL_TRY_ASSIGN(const std::uint64_t count, u64());
    if (count > left()) return malformed();
    return count;
  }

  Result<bool> flag() {
    if (left() < 1) return malformed();
    const std::uint8_t b = data_[pos_++];
    if (b > 1) return malformed();
    return b == 1;
  }

  Result<std::string> str() {
    TAMSEL_TRY_ASSIGN(const std::uint64_t size, len());
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), static_cast<std::size_t>(size));
    pos_ += size;
    if (!valid_utf8(s)) return malformed();
    return s;
  }

  Result<Vec<double>> f64s() { return array<double>(MAX_U64_COUNT); }
  Result<Vec<std::uint32_t>> u32s() { return array<std::uint32_t>(MAX_U32_COUNT); }

  Result<Vec<std::uint8_t>> bytes() {
    TAMSEL_TRY_ASSIGN(const std::uint64_t count, len());
    Vec<std::uint8_t> v(data_.begin() + pos_, data_.begin() + pos_ + count);
    pos_ += count;
    return v;
  }

  // A Csr over n nodes: n+1 offsets from 0 to the targets count, never
  // decreasing, and every target below n.
  Result<graph::Csr> csr(std::uint64_t n) {
    graph::Csr c;
    TAMSEL_TRY_ASSIGN(c.offsets, array<std::uint64_t>(MAX_U64_COUNT));
    TAMSEL_TRY_ASSIGN(c.targets, array<std::uint32_t>(MAX_U32_COUNT));
    const std::uint64_t m = c.offsets.size();
    if (n == UINT64_MAX || m != n + 1) return malformed();
    if (c.offsets[0] != 0 || c.offsets[m - 1] != c.targets.size()) return malformed();
    for (std::uint64_t i = 1; i < m; ++i)
      if (c.offsets[i] < c.offsets[i - 1]) return malformed();
    for (std::uint32_t t : c.targets)
      if (t >= n) return malformed();
    return c;
  }

 private:
  // A count below `max_count` whose items fit in the bytes left, then the
  // items; the array is reserved only after that check.
  template <class T>
  Result<Vec<T>> array(std::uint64_t max_count) {
    TAMSEL_TRY_ASSIGN(const std::uint64_t count, u64());
    if (count >= max_count || count * sizeof(T) > left()) return malformed();
    Vec<T> v(static_cast<std::size_t>(count));
    get(v.data(), v.size());
    return v;
  }

  // Reads `count` little-endian values of T (the caller checked the length).
  template <class T>
  void get(T* out, std::size_t count) {
    const std::uint8_t* src = data_.data() + pos_;
    if constexpr (std::endian::native == std::endian::little) {
      if (count) std::memcpy(out, src, count * sizeof(T));
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t raw[sizeof(T)];
        for (std::size_t b = 0; b < sizeof(T); ++b) raw[b] = src[i * sizeof(T) + sizeof(T) - 1 - b];
        std::memcpy(&out[i], raw, sizeof(T));
      }
    }
    pos_ += count * sizeof(T);
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_;
};

Result<graph::Weights> read_column(Reader& r, std::uint64_t slots, bool has_any_int) {
  graph::Weights w;
  TAMSEL_TRY_ASSIGN(w.values, r.f64s());
  if (w.values.size() != slots) return malformed();
  TAMSEL_TRY_ASSIGN(const bool has_pred_values, r.flag());
  if (has_pred_values) {
    TAMSEL_TRY_ASSIGN(Vec<double> pred_values, r.f64s());
    if (pred_values.size() != slots) return malformed();
    w.pred_values = std::move(pred_values);
  }
  TAMSEL_TRY_ASSIGN(w.flags.all_int, r.flag());
  TAMSEL_TRY_ASSIGN(w.flags.has_hidden, r.flag());
  w.flags.any_int = true;  // version 2 did not record it
  if (has_any_int) {
    TAMSEL_TRY_ASSIGN(w.flags.any_int, r.flag());
  }
  return w;
}

// `reverse` is the graph's reverse rows (pred, or out when undirected),
// whose reordering the exact rows must be.
Result<graph::ExactPred> read_exact(Reader& r, std::uint64_t n, const graph::Csr& reverse) {
  graph::ExactPred exact;
  TAMSEL_TRY_ASSIGN(exact.csr, r.csr(n));
  if (!graph::same_rows_in_any_order(reverse, exact.csr)) return malformed();
  TAMSEL_TRY_ASSIGN(const std::uint64_t count, r.len());
  for (std::uint64_t k = 0; k < count; ++k) {
    TAMSEL_TRY_ASSIGN(std::string name, r.str());
    TAMSEL_TRY_ASSIGN(Vec<double> values, r.f64s());
    if (values.size() != exact.csr.num_slots()) return malformed();
    exact.weights.insert_or_assign(std::move(name), std::move(values));  // the later one wins
  }
  return exact;
}

Result<graph::NativeEdges> read_native(Reader& r, std::uint64_t n, std::uint64_t slots) {
  graph::NativeEdges ne;
  TAMSEL_TRY_ASSIGN(ne.src, r.u32s());
  TAMSEL_TRY_ASSIGN(ne.dst, r.u32s());
  TAMSEL_TRY_ASSIGN(ne.slot_edge, r.u32s());
  const std::uint64_t edges = ne.src.size();
  if (ne.dst.size() != edges || ne.slot_edge.size() != slots) return malformed();
  for (std::uint32_t v : ne.src)
    if (v >= n) return malformed();
  for (std::uint32_t v : ne.dst)
    if (v >= n) return malformed();
  for (std::uint32_t e : ne.slot_edge)
    if (e >= edges) return malformed();
  TAMSEL_TRY_ASSIGN(const std::uint64_t count, r.len());
  for (std::uint64_t k = 0; k < count; ++k) {
    graph::EdgeAttr a;
    TAMSEL_TRY_ASSIGN(a.name, r.str());
    TAMSEL_TRY_ASSIGN(a.values, r.f64s());
    TAMSEL_TRY_ASSIGN(a.kinds, r.bytes());  // kind bytes are kept as they are
    if (a.values.size() != edges || a.kinds.size() != edges) return malformed();
    ne.attrs.push_back(std::move(a));
  }
  return ne;
}

}  // namespace

ErrorValue malformed() { return value_error("malformed tamsel graph data"); }

Result<graph::CoreGraph> from_bytes(std::span<const std::uint8_t> data) {
  if (data.size() < 4 || data[0] != 'T' || data[1] != 'M' || data[2] != 'S' || (data[3] != '3' && data[3] != '2'))
    return malformed();
  const bool version3 = data[3] == '3';
  if (data.size() < 12) return malformed();
  Reader header(data, 4);
  graph::CoreGraph g;
  TAMSEL_TRY_ASSIGN(g.n, header.u64());
  Reader r(data, 12);

  TAMSEL_TRY_ASSIGN(g.directed, r.flag());
  TAMSEL_TRY_ASSIGN(g.out, r.csr(g.n));
  const std::uint64_t slots = g.out.num_slots();
  TAMSEL_TRY_ASSIGN(const bool has_pred, r.flag());
  if (has_pred) {
    TAMSEL_TRY_ASSIGN(g.pred, r.csr(g.n));
  }
  if (has_pred != g.directed) return malformed();
  if (g.pred && g.pred->num_slots() != slots) return malformed();
  // pred is the transpose of out; undirected rows are their own transpose.
  if (!graph::is_transpose_in_any_order(g.out, g.reverse_rows())) return malformed();

  TAMSEL_TRY_ASSIGN(const std::uint64_t columns, r.len());
  for (std::uint64_t k = 0; k < columns; ++k) {
    TAMSEL_TRY_ASSIGN(std::string name, r.str());
    TAMSEL_TRY_ASSIGN(graph::Weights w, read_column(r, slots, version3));
    g.weights.insert_or_assign(std::move(name), std::move(w));  // the later one wins
  }

  TAMSEL_TRY_ASSIGN(const bool has_exact, r.flag());
  if (has_exact) {
    TAMSEL_TRY_ASSIGN(graph::ExactPred exact, read_exact(r, g.n, g.reverse_rows()));
    g.exact_pred.offer(std::move(exact));
  }

  TAMSEL_TRY_ASSIGN(g.pred_exact, r.flag());
  TAMSEL_TRY_ASSIGN(const bool has_native, r.flag());
  if (has_native) {
    TAMSEL_TRY_ASSIGN(g.native, read_native(r, g.n, slots));
  }
  if (!r.at_end()) return malformed();
  return g;
}

}  // namespace tamsel::serialize
