// traversal::connected_components: NetworkX's _plain_bfs from every start
// node not yet seen, with the component list itself as the queue. The
// weakly connected components of the directed family run the same walk over
// two row sets. Unlike bfs_walk (one source, its own seen set, levels), one
// seen set serves every start, and no levels are kept. Pure C++: no Python
// here; runs without the interpreter lock.
#include "algorithms/traversal/bfs_walk.h"
#include "algorithms/traversal/traversal.h"

#include "support/check.h"
#include "support/huge_pages.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::traversal {

namespace {

// Appends every target of `csr`'s row u whose seen byte is still 0.
inline void discover(const graph::Csr& csr, std::uint32_t u, std::uint8_t* seen, std::uint32_t* members,
                     std::uint64_t& tail) {
  const std::uint32_t* targets = csr.targets.data();
  const std::uint64_t end = csr.offsets[u + 1];
  for (std::uint64_t s = csr.offsets[u]; s < end; ++s) {
    const std::uint32_t w = targets[s];
    if (!seen[w]) {
      seen[w] = 1;
      members[tail++] = w;
    }
  }
}

// Fetches the row start, then (once that has arrived) the row, of the nodes
// a few places ahead in the queue, as bfs_walk does: the queue is known
// ahead, so the scattered row reads of a large graph overlap.
inline void prefetch_rows(const graph::Csr& csr, const std::uint32_t* members, std::uint64_t i,
                          std::uint64_t tail) {
  if (i + PREFETCH_ROWS < tail) prefetch(csr.offsets.data() + members[i + PREFETCH_ROWS]);
  if (i + PREFETCH_TARGETS < tail) prefetch(csr.targets.data() + csr.offsets[members[i + PREFETCH_TARGETS]]);
}

}  // namespace

Components connected_components(const graph::Csr& out, const graph::Csr* also, std::uint64_t n) {
  TAMSEL_CHECK(out.num_rows() == n && (!also || also->num_rows() == n), "components: row count differs from n");
  Components r;
  Vec<std::uint8_t> seen;
  resize_huge(seen, n);
  resize_huge(r.members, n);  // every node lands in exactly one component
  r.starts.push_back(0);
  std::uint8_t* seen_p = seen.data();
  std::uint32_t* members = r.members.data();
  std::uint64_t tail = 0;
  // for s in G: if s not in seen: seen.add(s); yield _plain_bfs(G, s)
  // (each node's neighbours: G._succ[u] then G._pred[u] for the weak form)
  for (std::uint64_t s = 0; s < n; ++s) {
    if (seen_p[s]) continue;
    seen_p[s] = 1;
    members[tail++] = static_cast<std::uint32_t>(s);
    for (std::uint64_t i = r.starts.back(); i < tail; ++i) {
      prefetch_rows(out, members, i, tail);
      if (also) prefetch_rows(*also, members, i, tail);
      const std::uint32_t u = members[i];
      discover(out, u, seen_p, members, tail);
      if (also) discover(*also, u, seen_p, members, tail);
    }
    r.starts.push_back(tail);
  }
  return r;
}

}  // namespace tamsel::algorithms::traversal
