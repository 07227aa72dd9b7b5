// The bit-parallel BFS statistics kernel against the plain queue BFS, on
// seeded random graphs around the 64-source chunk boundaries, with scratch
// reused across chunks of different sizes. Exits non-zero on a mismatch.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "algorithms/distance/distance.h"

namespace {

using tamsel::algorithms::distance::BfsStats;
using tamsel::graph::Csr;

// The CSR of these rows, in order.
Csr csr_of(const std::vector<std::vector<std::uint32_t>>& rows) {
  Csr csr;
  csr.offsets.push_back(0);
  for (const auto& row : rows) {
    csr.targets.insert(csr.targets.end(), row.begin(), row.end());
    csr.offsets.push_back(csr.targets.size());
  }
  return csr;
}

// Random rows (self-loops and repeated targets included).
Csr random_rows(std::uint32_t n, std::uint64_t slots, std::mt19937_64& rng) {
  std::vector<std::vector<std::uint32_t>> rows(n);
  for (std::uint64_t i = 0; n > 0 && i < slots; ++i)
    rows[rng() % n].push_back(static_cast<std::uint32_t>(rng() % n));
  return csr_of(rows);
}

// Rows from an undirected edge list (both directions).
Csr rows_of(std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
  std::vector<std::vector<std::uint32_t>> rows(n);
  for (const auto& [u, v] : edges) {
    rows[u].push_back(v);
    rows[v].push_back(u);
  }
  return csr_of(rows);
}

// A path of `len` nodes, a clique of `k`, and a second path of `len` nodes,
// joined end to end: searches run on a few nodes per level, flood the
// clique, and run on a few again.
Csr path_through_clique(std::uint32_t len, std::uint32_t k) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  const std::uint32_t n = 2 * len + k;
  for (std::uint32_t v = 0; v + 1 < len; ++v) edges.emplace_back(v, v + 1);
  for (std::uint32_t a = len; a < len + k; ++a)
    for (std::uint32_t b = a + 1; b < len + k; ++b) edges.emplace_back(a, b);
  for (std::uint32_t v = len + k - 1; v + 1 < n; ++v) edges.emplace_back(v, v + 1);
  if (len > 0) edges.emplace_back(len - 1, len);
  return rows_of(n, edges);
}

int check(const Csr& csr, std::uint32_t n, const std::vector<std::uint32_t>& sources, const char* what) {
  namespace d = tamsel::algorithms::distance;
  const auto got = d::bfs_stats(csr, n, sources);
  int bad = got.size() == sources.size() ? 0 : 1;
  for (std::size_t i = 0; !bad && i < sources.size(); ++i)
    bad = !(got[i] == d::bfs_stats_reference(csr, n, sources[i]));
  // The same sources through one scratch, chunk by chunk, with chunks of
  // varying sizes so that later chunks start from a used scratch.
  constexpr std::size_t SIZES[] = {64, 1, 63, 13, 64, 33};
  d::BitParallelBfs scratch(n);
  for (std::size_t first = 0, i = 0, k = 0; !bad && first < sources.size(); first += k, ++i) {
    k = std::min(SIZES[i % 6], sources.size() - first);
    std::vector<BfsStats> out(k);
    d::bfs_stats_chunk(csr, scratch, std::span(sources).subspan(first, k), out);
    for (std::size_t j = 0; !bad && j < k; ++j)
      bad = !(out[j] == d::bfs_stats_reference(csr, n, sources[first + j]));
  }
  if (bad) std::fprintf(stderr, "mismatch: %s, n=%u, %zu sources\n", what, n, sources.size());
  return bad;
}

}  // namespace

int main() {
  std::mt19937_64 rng(12345);
  int failures = 0;
  for (std::uint32_t n : {0u, 1u, 2u, 63u, 64u, 65u, 127u, 129u, 300u, 1000u}) {
    for (double density : {0.5, 1.0, 3.0}) {
      const Csr csr = random_rows(n, static_cast<std::uint64_t>(density * n), rng);
      std::vector<std::uint32_t> all(n);
      for (std::uint32_t v = 0; v < n; ++v) all[v] = v;
      failures += check(csr, n, all, "all sources");
      std::vector<std::uint32_t> picks;
      for (std::uint32_t i = 0; n > 0 && i < n + 70; ++i) picks.push_back(static_cast<std::uint32_t>(rng() % n));
      failures += check(csr, n, picks, "random sources with repeats");
    }
  }
  for (const auto [len, k] : {std::pair{1000u, 0u}, std::pair{700u, 90u}, std::pair{40u, 300u}}) {
    const std::uint32_t n = 2 * len + k;
    const Csr csr = path_through_clique(len, k);
    std::vector<std::uint32_t> all(n);
    for (std::uint32_t v = 0; v < n; ++v) all[v] = v;
    failures += check(csr, n, all, "path through a clique, all sources");
  }
  if (failures == 0) std::puts("test_bfs_stats: ok");
  return failures == 0 ? 0 : 1;
}
