// directed::indegrees, directed::topological_generations and
// directed::indegrees_after: the in-degree bookkeeping of NetworkX's
// topological_generations, all at once or as the state after given
// generations. Pure C++: no Python here.
#include "algorithms/directed/directed.h"

#include "support/check.h"
#include "support/huge_pages.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::directed {

Vec<std::uint64_t> indegrees(const graph::CoreGraph& g) {
  const graph::Csr& rows = g.reverse_rows();
  TAMSEL_CHECK(rows.num_rows() == g.n, "indegrees: row count differs from n");
  Vec<std::uint64_t> counts;
  resize_huge(counts, g.n);
  const std::uint64_t* offsets = rows.offsets.data();
  for (std::uint64_t v = 0; v < g.n; ++v) counts[v] = offsets[v + 1] - offsets[v];
  return counts;
}

Generations topological_generations(const graph::CoreGraph& g) {
  const std::uint64_t n = g.n;
  Vec<std::uint64_t> counts = indegrees(g);
  std::uint64_t* count = counts.data();
  Generations r;
  Components& gens = r.generations;
  resize_huge(gens.members, n);
  gens.starts.push_back(0);
  std::uint32_t* members = gens.members.data();
  std::uint64_t tail = 0;
  std::uint64_t remaining = 0;
  for (std::uint64_t v = 0; v < n; ++v) {
    if (count[v] == 0)
      members[tail++] = static_cast<std::uint32_t>(v);
    else
      ++remaining;
  }
  const std::uint64_t* offsets = g.out.offsets.data();
  const std::uint32_t* targets = g.out.targets.data();
  // while zero_indegree: this_generation = zero_indegree; zero_indegree = []
  //   for node in this_generation: for child in G.neighbors(node):
  //     indegree_map[child] -= 1; if it is 0: zero_indegree.append(child)
  //   yield this_generation
  // The generations follow each other in `members`, so the next one grows
  // right behind the current one.
  std::uint64_t begin = 0;
  while (begin < tail) {
    const std::uint64_t end = tail;
    for (std::uint64_t i = begin; i < end; ++i) {
      // The generation is known ahead: fetch rows before they are walked.
      if (i + 16 < end) prefetch(offsets + members[i + 16]);
      if (i + 8 < end) prefetch(targets + offsets[members[i + 8]]);
      const std::uint32_t v = members[i];
      const std::uint64_t row_end = offsets[v + 1];
      for (std::uint64_t s = offsets[v]; s < row_end; ++s) {
        const std::uint32_t w = targets[s];
        TAMSEL_CHECK(w < n && count[w] > 0, "topological generations: count below zero");
        if (--count[w] == 0) {
          members[tail++] = w;
          --remaining;
        }
      }
    }
    gens.starts.push_back(end);
    begin = end;
  }
  gens.members.resize(tail);
  r.has_cycle = remaining != 0;
  return r;
}

Result<Vec<std::uint64_t>> indegrees_after(const graph::CoreGraph& g, std::span<const std::uint32_t> processed) {
  // Every entry is checked before any count changes.
  Vec<std::uint8_t> seen;
  resize_huge(seen, g.n);
  for (const std::uint32_t p : processed) {
    if (p >= g.n) return index_error(NODE_OUT_OF_RANGE);
    if (seen[p]) return value_error("position " + std::to_string(p) + " is repeated in processed");
    seen[p] = 1;
  }
  Vec<std::uint64_t> counts = indegrees(g);
  for (const std::uint32_t p : processed) {
    for (const std::uint32_t w : g.out.neighbors(p)) {
      TAMSEL_CHECK(w < g.n && counts[w] > 0, "indegrees_after: count below zero");
      --counts[w];
    }
  }
  return counts;
}

}  // namespace tamsel::algorithms::directed
