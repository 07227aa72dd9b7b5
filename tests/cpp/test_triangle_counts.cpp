// Triangle counts of undirected rows with parallel slots, which no builder
// reachable from Python makes yet: counting every node (the triangle-once
// path, which must give way to the per-node count here) equals counting the
// nodes one by one, and a hand-counted case holds. Also the triangle-once
// path against the per-node count on a seeded random graph with self-loops.
// Exits non-zero on a mismatch.
#include <cstdio>
#include <random>
#include <vector>

#include "algorithms/cluster/cluster.h"
#include "kernel_check.h"

namespace {

using tamsel::algorithms::cluster::triangle_counts;
using tamsel::algorithms::cluster::TriangleCount;
using tamsel::graph::Csr;

using kernel_check::expect;
using kernel_check::rows;

bool same(const TriangleCount& a, const TriangleCount& b) { return a.t == b.t && a.d == b.d && a.db == b.db; }

// Every node at once against one node per call (below n/8 entries: per node).
void all_equals_one_by_one(const Csr& out, const char* what) {
  const std::uint64_t n = out.num_rows();
  std::vector<std::uint32_t> all(n);
  for (std::uint32_t v = 0; v < n; ++v) all[v] = v;
  const auto counts = triangle_counts(all, n, out, nullptr, true);
  for (std::uint32_t v = 0; v < n; ++v) {
    const std::uint32_t one[] = {v};
    const auto c = triangle_counts(one, n, out, nullptr, true);
    expect(same(c[0], counts[v]), what);
  }
}

}  // namespace

int main() {
  // Triangle 0-1-2 with the edge 1-2 doubled, plus 12 isolated nodes so that
  // one node is below n/8. Node 0 sees the pair (1, 2) in two slots from
  // each side: t = 4; nodes 1 and 2 see (0, the other) once each way: 2.
  std::vector<std::vector<std::uint32_t>> r = {{1, 2}, {0, 2, 2}, {1, 0, 1}};
  r.resize(15);
  const Csr doubled = rows(r);
  std::vector<std::uint32_t> all(15);
  for (std::uint32_t v = 0; v < 15; ++v) all[v] = v;
  const auto c = triangle_counts(all, 15, doubled, nullptr, true);
  expect(same(c[0], {4, 2, 0}) && same(c[1], {2, 2, 0}) && same(c[2], {2, 2, 0}), "doubled edge 1-2");
  all_equals_one_by_one(doubled, "doubled edge: all nodes against one by one");

  // A seeded random undirected graph with self-loops, with and without a
  // parallel edge added.
  std::mt19937 rng(7);
  const std::uint32_t n = 400;
  std::vector<std::vector<std::uint32_t>> g(n);
  for (int k = 0; k < 3000; ++k) {
    const std::uint32_t u = rng() % n, v = rng() % (k % 7 == 0 ? n : 40);
    bool present = false;
    for (const std::uint32_t w : g[u]) present |= w == v;
    if (present) continue;
    g[u].push_back(v);
    if (u != v) g[v].push_back(u);
  }
  all_equals_one_by_one(rows(g), "random graph: all nodes against one by one");
  g[5].push_back(g[5][0]);
  g[g[5][0]].push_back(5);
  all_equals_one_by_one(rows(g), "random graph with a parallel edge");

  return kernel_check::finish();
}
