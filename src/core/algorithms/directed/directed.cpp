// directed::weakly_connected_components and
// directed::strongly_connected_components. The strongly connected search is
// Pearce's single-index variant of Tarjan's algorithm as NetworkX writes it,
// with an explicit frame stack in place of recursion so that paths and
// cycles of millions of nodes need no call stack. Pure C++: no Python here;
// runs without the interpreter lock.
#include "algorithms/directed/directed.h"

#include "support/check.h"
#include "support/huge_pages.h"

namespace tamsel::algorithms::directed {

Components weakly_connected_components(const graph::CoreGraph& g) {
  // An undirected graph's reverse rows are its `out` rows, which find
  // nothing the first walk of each row has not found already.
  return traversal::connected_components(g.out, g.pred ? &*g.pred : nullptr, g.n);
}

namespace {

// Appends `members` as one component of `r`.
void close_component(Components& r) { r.starts.push_back(r.members.size()); }

}  // namespace

Components strongly_connected_components(const graph::Csr& out, std::uint64_t n) {
  TAMSEL_CHECK(out.num_rows() == n, "strongly connected components: row count differs from n");
  Components r;
  r.starts.push_back(0);
  if (n == 0) return r;
  r.members.reserve(n);

  // rindex[v]: 0 = not visited, else the visiting index, lowered to the
  // smallest index v is known to reach. done[v]: v's component is emitted.
  Vec<std::uint32_t> rindex;
  resize_huge(rindex, n);
  Vec<std::uint8_t> done;
  resize_huge(done, n);
  // The frames, as three parallel stacks: node, next slot to scan, root flag.
  Vec<std::uint32_t> frame_node;
  Vec<std::uint64_t> frame_next;
  Vec<std::uint8_t> frame_root;
  Vec<std::uint32_t> pending;  // visits ended, component not yet emitted

  const std::uint64_t* offsets = out.offsets.data();
  const std::uint32_t* targets = out.targets.data();
  std::uint32_t* ri = rindex.data();
  std::uint8_t* dn = done.data();
  std::uint64_t index = 0;

  auto push_frame = [&](std::uint32_t v) {
    ri[v] = static_cast<std::uint32_t>(++index);
    frame_node.push_back(v);
    frame_next.push_back(offsets[v]);
    frame_root.push_back(1);
  };

  for (std::uint64_t root = 0; root < n; ++root) {
    if (ri[root] != 0) continue;
    push_frame(static_cast<std::uint32_t>(root));
    const std::uint32_t tree_root_index = ri[root];

    while (!frame_node.empty()) {
      const std::size_t top = frame_node.size() - 1;
      const std::uint32_t v = frame_node[top];
      const std::uint64_t end = offsets[v + 1];
      std::uint64_t slot = frame_next[top];
      bool descended = false;
      // for w in G[v]: if w not in rindex: visit w (and resume here after)
      //   elif w not done and rindex[w] < rindex[v]: rindex[v] = rindex[w]; root[v] = False
      while (slot < end) {
        const std::uint32_t w = targets[slot++];
        TAMSEL_CHECK(w < n, "strongly connected components: slot target out of range");
        if (ri[w] == 0) {
          frame_next[top] = slot;
          push_frame(w);
          descended = true;
          break;
        }
        if (dn[w] || ri[v] <= ri[w]) continue;
        ri[v] = ri[w];
        frame_root[top] = 0;
        if (ri[w] == tree_root_index && index == n) {
          // Every node is visited and v reaches the tree root: whatever is
          // not emitted yet is the root's component.
          r.members.insert(r.members.end(), pending.begin(), pending.end());
          r.members.insert(r.members.end(), frame_node.begin(), frame_node.end());
          close_component(r);
          return r;
        }
      }
      if (descended) continue;

      // v's row is exhausted: v closes a component or waits in `pending`.
      const bool is_root = frame_root[top] != 0;
      frame_node.pop_back();
      frame_next.pop_back();
      frame_root.pop_back();
      if (is_root) {
        dn[v] = 1;
        r.members.push_back(v);
        while (!pending.empty() && ri[pending.back()] >= ri[v]) {
          const std::uint32_t x = pending.back();
          pending.pop_back();
          dn[x] = 1;
          r.members.push_back(x);
        }
        close_component(r);
      } else {
        pending.push_back(v);
        TAMSEL_CHECK(!frame_node.empty(), "non-root has a parent");
        const std::size_t parent = frame_node.size() - 1;
        const std::uint32_t p = frame_node[parent];
        if (ri[p] > ri[v]) {
          ri[p] = ri[v];
          frame_root[parent] = 0;
        }
      }
    }
  }
  return r;
}

}  // namespace tamsel::algorithms::directed
