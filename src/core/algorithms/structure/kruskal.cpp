// Kruskal's spanning forest in NetworkX's yield order: candidates in
// G.edges(data=True) order, a stable sort by weight, and a union-find with
// path splitting and no rank, so only the sorted order decides what is kept.
// Pure C++: no Python here.
#include <algorithm>
#include <bit>
#include <cmath>

#include "algorithms/structure/structure.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::structure {
namespace {

struct Record {
  std::uint32_t u;
  std::uint32_t v;
  double w;
};

// The root of x; every node on the way is relinked to its grandparent.
inline std::uint32_t find_root(Vec<std::uint32_t>& parent, std::uint32_t x) {
  while (parent[x] != x) {
    const std::uint32_t p = parent[x];
    parent[x] = parent[p];
    x = p;
  }
  return x;
}

std::uint64_t candidate_count(const graph::CoreGraph& g) {
  std::uint64_t m = 0;
  g.for_each_edge_in_order([&](std::uint32_t, std::uint32_t, std::uint64_t) { ++m; });
  return m;
}

// Unsigned keys in the order of the weights: equal weights (-0.0 and 0.0
// included) get equal keys, and ~key reverses the order. No NaN here.
inline std::uint64_t order_key(double w) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(w == 0.0 ? 0.0 : w);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Below this many records a comparison sort beats the radix passes.
constexpr std::uint64_t RADIX_MIN_RECORDS = 4096;

// A record id with its weight's order key, the unit the radix passes move:
// each pass then reads its input in order instead of a key per id at random.
struct Keyed {
  std::uint64_t key;
  std::uint32_t id;
};

// Record ids sorted stably by weight (descending when `maximum`). A
// least-significant-digit radix sort over 11-bit digits, skipping a digit
// that every key shares; few records take a comparison sort instead.
Vec<std::uint32_t> sorted_by_weight(const Vec<Record>& records, bool maximum) {
  const std::uint64_t m = records.size();
  Vec<std::uint32_t> ids(m);
  for (std::uint64_t i = 0; i < m; ++i) ids[i] = static_cast<std::uint32_t>(i);
  if (m < RADIX_MIN_RECORDS) {
    if (maximum) {
      std::stable_sort(ids.begin(), ids.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return records[a].w > records[b].w; });
    } else {
      std::stable_sort(ids.begin(), ids.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return records[a].w < records[b].w; });
    }
    return ids;
  }
  constexpr int BITS = 11;  // 8 bits measured alike, 16 much slower (scattered writes)
  constexpr int DIGITS = (64 + BITS - 1) / BITS;
  constexpr std::uint64_t BUCKETS = std::uint64_t{1} << BITS;
  constexpr std::uint64_t MASK = BUCKETS - 1;
  Vec<Keyed> items(m);
  Vec<std::uint64_t> counts(DIGITS * BUCKETS, 0);
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t k = maximum ? ~order_key(records[i].w) : order_key(records[i].w);
    items[i] = {k, static_cast<std::uint32_t>(i)};
    for (int d = 0; d < DIGITS; ++d) ++counts[d * BUCKETS + ((k >> (BITS * d)) & MASK)];
  }
  Vec<Keyed> next(m);
  for (int d = 0; d < DIGITS; ++d) {
    std::uint64_t* start = counts.data() + d * BUCKETS;
    const int shift = BITS * d;
    if (start[(items[0].key >> shift) & MASK] == m) continue;
    std::uint64_t total = 0;
    for (std::uint64_t b = 0; b < BUCKETS; ++b) {
      const std::uint64_t c = start[b];
      start[b] = total;
      total += c;
    }
    for (const Keyed& x : items) next[start[(x.key >> shift) & MASK]++] = x;
    items.swap(next);
  }
  for (std::uint64_t i = 0; i < m; ++i) ids[i] = items[i].id;
  return ids;
}

}  // namespace

Result<Forest> kruskal(const graph::CoreGraph& g, std::optional<std::span<const double>> weights, bool maximum) {
  const graph::Csr& out = g.out;
  const std::uint64_t n = g.n;
  // Candidates are the edges in G.edges order (every slot of a directed
  // graph). Their count matters only when the slots alone exceed the ids.
  const std::uint64_t slots = out.num_slots();
  if (slots > KRUSKAL_MAX_RECORDS && (g.directed || candidate_count(g) > KRUSKAL_MAX_RECORDS))
    return value_error("more candidate edges than 32-bit record ids can number");

  Vec<Record> records;
  records.reserve(g.directed ? slots : slots / 2);
  g.for_each_edge_in_order([&](std::uint32_t u, std::uint32_t v, std::uint64_t e) {
    records.push_back({u, v, weights ? (*weights)[e] : 1.0});
  });

  const std::uint64_t m = records.size();
  // sorted(edges, key=itemgetter(0), reverse=maximum): both directions are
  // stable, so equal weights keep candidate order. Unit weights leave the
  // candidate order as it is. With two or more records every one takes part
  // in a comparison, which a NaN cannot.
  Vec<std::uint32_t> sorted;
  if (weights && m >= 2) {
    for (const Record& r : records) TAMSEL_CHECK(!std::isnan(r.w), "no NaN weights");
    sorted = sorted_by_weight(records, maximum);
  } else {
    sorted.resize(m);
    for (std::uint64_t i = 0; i < m; ++i) sorted[i] = static_cast<std::uint32_t>(i);
  }

  Vec<std::uint32_t> parent(n);
  for (std::uint64_t v = 0; v < n; ++v) parent[v] = static_cast<std::uint32_t>(v);
  Forest f;
  const std::uint64_t full = n == 0 ? 0 : n - 1;
  // Sorted records lie scattered in the candidate list: fetch a record some
  // steps ahead, and the parents of its endpoints a few steps later.
  constexpr std::uint64_t RECORD_AHEAD = 16;
  constexpr std::uint64_t PARENT_AHEAD = 8;
  for (std::uint64_t i = 0; i < m; ++i) {
    if (f.us.size() == full) break;
    if (i + RECORD_AHEAD < m) prefetch(&records[sorted[i + RECORD_AHEAD]]);
    if (i + PARENT_AHEAD < m) {
      const Record& ahead = records[sorted[i + PARENT_AHEAD]];
      prefetch(&parent[ahead.u]);
      prefetch(&parent[ahead.v]);
    }
    const Record& r = records[sorted[i]];
    const std::uint32_t ru = find_root(parent, r.u);
    const std::uint32_t rv = find_root(parent, r.v);
    if (ru == rv) continue;
    parent[ru] = rv;
    f.us.push_back(r.u);
    f.vs.push_back(r.v);
  }
  return f;
}

}  // namespace tamsel::algorithms::structure
