// traversal::bfs_edges and traversal::dfs_forward: the tree edges of
// NetworkX's generic_bfs_edges and dfs_edges, with their depth limits. The
// depth-first walk keeps its frames on an explicit stack. Pure C++, no
// Python here; runs without the interpreter lock.
#include <algorithm>

#include "algorithms/traversal/bfs_walk.h"
#include "algorithms/traversal/traversal.h"
#include "support/check.h"
#include "support/prefetch.h"

namespace tamsel::algorithms::traversal {

EdgeList bfs_edges(const graph::Csr& csr, std::uint64_t n, std::uint32_t source, std::int64_t depth_limit) {
  EdgeList out;
  // The children are the discovery order without the source.
  // depth = 0; while next_parents_children and depth < depth_limit: ... (return once len(visited) == n)
  bfs_walk<true>(
      csr, n, source, out.children, out.parents, graph::NO_PARENT,
      [depth_limit](std::uint64_t depth) { return static_cast<std::int64_t>(depth) < depth_limit; },
      [](std::uint32_t parent, std::uint64_t) { return parent; });
  out.children.erase(out.children.begin());
  out.parents.erase(out.parents.begin());
  return out;
}

namespace {

// How many successors' rows dfs_forward fetches ahead when it enters a node.
constexpr std::uint64_t PREFETCH_CHILDREN = 16;

// A node on the current path and the slot of its row where its scan resumes.
struct Frame {
  std::uint32_t node;
  std::uint64_t next;
};

}  // namespace

EdgeList dfs_forward(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> starts,
                     std::int64_t depth_limit) {
  TAMSEL_CHECK(csr.num_rows() == n, "DFS: row count differs from the node count");
  EdgeList out;
  ScratchLease scratch;
  std::uint8_t* seen = flags_for(*scratch, n);
  Vec<Frame> stack;
  const std::uint64_t* offsets = csr.offsets.data();
  const std::uint32_t* targets = csr.targets.data();
  const auto emit = [&](std::uint32_t parent, std::uint32_t child) {
    TAMSEL_CHECK(child < n, "DFS: slot target out of range");
    seen[child] = 1;
    out.parents.push_back(parent);
    out.children.push_back(child);
  };

  // for start in nodes: if start in visited: continue
  //     yield start, start; visited.add(start); stack = [(start, iter(G[start]))]; depth_now = 1
  //     while stack: parent, children = stack[-1]
  //         for child in children: if child not in visited:
  //             yield parent, child; visited.add(child)
  //             if depth_now < depth_limit: stack.append((child, iter(G[child]))); depth_now += 1; break
  //         else: stack.pop(); depth_now -= 1
  // (the stack's size is depth_now)
  for (const std::uint32_t s : starts) {
    TAMSEL_CHECK(s < n, "DFS: start out of range");
    if (seen[s]) continue;
    emit(s, s);
    stack.push_back({s, offsets[s]});
    while (!stack.empty()) {
      const std::uint32_t u = stack.back().node;
      std::uint64_t slot = stack.back().next;
      const std::uint64_t end = offsets[u + 1];
      if (static_cast<std::int64_t>(stack.size()) >= depth_limit) {
        // At the limit: emit the unseen successors without expanding them.
        for (; slot < end; ++slot) {
          const std::uint32_t c = targets[slot];
          if (c >= n || !seen[c]) emit(u, c);
        }
        stack.pop_back();
        continue;
      }
      for (; slot < end; ++slot) {
        const std::uint32_t c = targets[slot];
        if (c >= n || !seen[c]) break;
      }
      if (slot == end) {
        stack.pop_back();
        continue;
      }
      const std::uint32_t c = targets[slot];
      stack.back().next = slot + 1;  // u resumes after c
      emit(u, c);
      stack.push_back({c, offsets[c]});
      // The walk goes on into one of c's successors, whose row lies
      // scattered in memory: start fetching the first few rows now, so that
      // their loads overlap instead of following each other.
      for (std::uint64_t k = offsets[c], e = std::min(offsets[c + 1], offsets[c] + PREFETCH_CHILDREN); k < e;
           ++k) {
        const std::uint32_t t = targets[k];
        if (t < n) prefetch(targets + offsets[t]);
      }
    }
  }
  // Every flag set belongs to an emitted child (a start is its own child).
  clear_marks(std::span(seen, static_cast<std::size_t>(n)), out.children);
  return out;
}

}  // namespace tamsel::algorithms::traversal
