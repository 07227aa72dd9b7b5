// The searches in rustworkx order: rx::dfs_next (petgraph's Dfs::next),
// rx::rx_scc (petgraph's kosaraju_scc), rx::rx_toposort (petgraph's
// toposort) and rx::rx_dijkstra (rustworkx-core's dijkstra). Rows are walked
// in slot order. Pure C++: no Python here; runs without the interpreter lock.
#include <algorithm>
#include <cmath>
#include <limits>

#include "algorithms/traversal/heap.h"
#include "rx/rx.h"
#include "support/check.h"
#include "support/huge_pages.h"

namespace tamsel::rx {

namespace {

// Pushes every target of `rows`' row x, in slot order, that is not
// discovered.
inline void push_undiscovered(const graph::Csr& rows, std::uint32_t x, const std::uint8_t* discovered,
                              std::uint64_t n, Vec<std::uint32_t>& stack) {
  for (const std::uint32_t w : rows.neighbors(x)) {
    TAMSEL_CHECK(w < n, "rx search: slot target out of range");
    if (!discovered[w]) stack.push_back(w);
  }
}

}  // namespace

bool dfs_next(const graph::Csr& rows, Vec<std::uint32_t>& stack, std::uint8_t* discovered, std::uint64_t n,
              std::uint32_t& found) {
  // while let Some(node) = stack.pop(): if discovered.visit(node): push successors; return Some(node)
  while (!stack.empty()) {
    const std::uint32_t x = stack.back();
    stack.pop_back();
    if (discovered[x]) continue;
    discovered[x] = 1;
    push_undiscovered(rows, x, discovered, n, stack);
    found = x;
    return true;
  }
  return false;
}

namespace {

// petgraph's DfsPostOrder from every root 0..n-1 (ascending) not yet
// discovered, over `rows`; `order` receives the nodes as they finish (all n
// of them). With LOOP_IS_CYCLE (toposort), a scanned row that holds its own
// node ends the walk at once and false is returned.
//   while let Some(&x) = stack.last():
//     if discovered.visit(x): push x's undiscovered successors (x stays)
//     else: pop x; if finished.visit(x): order.push(x)
template <bool LOOP_IS_CYCLE>
bool finish_order(const graph::Csr& rows, std::uint64_t n, std::uint8_t* discovered, Vec<std::uint32_t>& order) {
  Vec<std::uint8_t> finished;
  resize_huge(finished, n);
  resize_huge(order, n);
  std::uint8_t* fin = finished.data();
  std::uint64_t count = 0;
  const std::uint64_t* offsets = rows.offsets.data();
  const std::uint32_t* targets = rows.targets.data();
  Vec<std::uint32_t> stack;
  for (std::uint64_t root = 0; root < n; ++root) {
    if (discovered[root]) continue;
    stack.push_back(static_cast<std::uint32_t>(root));
    while (!stack.empty()) {
      const std::uint32_t x = stack.back();
      if (!discovered[x]) {
        discovered[x] = 1;
        const std::uint64_t end = offsets[x + 1];
        for (std::uint64_t s = offsets[x]; s < end; ++s) {
          const std::uint32_t w = targets[s];
          TAMSEL_CHECK(w < n, "rx search: slot target out of range");
          if (LOOP_IS_CYCLE && w == x) return false;
          if (!discovered[w]) stack.push_back(w);
        }
      } else {
        stack.pop_back();
        if (!fin[x]) {
          fin[x] = 1;
          order[count++] = x;
        }
      }
    }
  }
  TAMSEL_CHECK(count == n, "rx search: a node did not finish");
  return true;
}

}  // namespace

algorithms::traversal::Components rx_scc(const graph::Csr& out, const graph::Csr& reverse, std::uint64_t n) {
  TAMSEL_CHECK(out.num_rows() == n && reverse.num_rows() == n, "rx_scc: row count differs from n");
  Vec<std::uint8_t> discovered;
  resize_huge(discovered, n);
  std::uint8_t* disc = discovered.data();
  // Phase 1: the finish order of a post-order walk over Reversed(g).
  Vec<std::uint32_t> order;
  finish_order<false>(reverse, n, disc, order);

  // Phase 2: Dfs over g from the finish order's last entry to its first,
  // one component per start not yet discovered.
  algorithms::traversal::Components r;
  r.starts.push_back(0);
  r.members.reserve(n);
  std::fill(discovered.begin(), discovered.end(), 0);
  Vec<std::uint32_t> stack;
  for (std::uint64_t i = n; i-- > 0;) {
    const std::uint32_t start = order[i];
    if (disc[start]) continue;
    stack.clear();
    stack.push_back(start);
    std::uint32_t x;
    while (dfs_next(out, stack, disc, n, x)) r.members.push_back(x);
    r.starts.push_back(r.members.size());
  }
  return r;
}

std::optional<Vec<std::uint32_t>> rx_toposort(const graph::Csr& out, const graph::Csr& reverse, std::uint64_t n) {
  TAMSEL_CHECK(out.num_rows() == n && reverse.num_rows() == n, "rx_toposort: row count differs from n");
  Vec<std::uint8_t> discovered;
  resize_huge(discovered, n);
  std::uint8_t* disc = discovered.data();
  // The finish order over g (a self-loop is a cycle), reversed.
  Vec<std::uint32_t> order;
  if (!finish_order<true>(out, n, disc, order)) return std::nullopt;
  std::reverse(order.begin(), order.end());

  // for i in order: dfs.move_to(i); a second node found by dfs.next(Reversed(g))
  // is a cycle (the discovered set is shared by every start).
  std::fill(discovered.begin(), discovered.end(), 0);
  Vec<std::uint32_t> stack;
  for (std::uint64_t k = 0; k < n; ++k) {
    stack.clear();
    stack.push_back(order[k]);
    std::uint32_t x;
    if (dfs_next(reverse, stack, disc, n, x) && dfs_next(reverse, stack, disc, n, x)) return std::nullopt;
  }
  return order;
}

namespace {

template <class Count>
Result<Vec<double>> dijkstra_search(const graph::Csr& out, std::uint64_t n, const double* cost,
                                    std::uint32_t source, std::uint64_t goal_node) {
  using algorithms::traversal::HeapKey;
  constexpr std::uint8_t SEEN = 1, SETTLED = 2;
  Vec<double> result;
  result.assign(n, std::numeric_limits<double>::quiet_NaN());
  Vec<double> tentative;
  resize_huge(tentative, n);
  Vec<std::uint8_t> mark;
  resize_huge(mark, n);
  algorithms::traversal::BasicDijkstraHeap<Count> heap;
  const std::uint64_t* offsets = out.offsets.data();
  const std::uint32_t* targets = out.targets.data();
  double* tent = tentative.data();
  std::uint8_t* mk = mark.data();

  std::uint64_t counter = 0;
  tent[source] = 0.0;
  mk[source] = SEEN;
  heap.push(HeapKey{0.0, 0}, source);
  // rustworkx's rule, not NetworkX's: no contradiction check, a push only for
  // a strictly smaller score, settled targets skipped before the sum.
  // while let Some((d, v)) = heap.pop(): if visited(v): continue
  //   if goal == v: break; for edge in g.edges(v): cost(edge)?; if visited(w): continue
  //   match scores[w]: vacant -> insert and push; occupied -> push only if strictly smaller
  HeapKey key;
  std::uint32_t v;
  while (!heap.empty()) {
    heap.pop(key, v);
    if (mk[v] == SETTLED) continue;  // stale entry
    const double d = key.dist;
    mk[v] = SETTLED;
    result[v] = d;
    if (v == goal_node) break;
    const std::uint64_t end = offsets[v + 1];
    for (std::uint64_t s = offsets[v]; s < end; ++s) {
      const double c = cost[s];
      if (!(c >= 0.0)) [[unlikely]]
        return value_error(std::isnan(c) ? "NaN weights not supported." : "Negative weights not supported.");
      const std::uint32_t w = targets[s];
      TAMSEL_CHECK(w < n, "rx_dijkstra: slot target out of range");
      if (mk[w] == SETTLED) continue;
      const double vw = c + d;
      if (mk[w] == 0 || tent[w] > vw) {
        // A node first reached at +inf is recorded all the same: rustworkx
        // inserts a vacant score whatever its value.
        mk[w] = SEEN;
        tent[w] = vw;
        heap.push(HeapKey{vw, ++counter}, w);
      }
    }
  }
  return result;
}

}  // namespace

Result<Vec<double>> rx_dijkstra(const graph::Csr& out, std::uint64_t n, std::span<const double> costs,
                                std::uint32_t source, std::optional<std::uint64_t> goal) {
  TAMSEL_CHECK(out.num_rows() == n && source < n, "rx_dijkstra: source or rows out of range");
  TAMSEL_CHECK(costs.size() >= out.num_slots(), "rx_dijkstra: cost column shorter than the rows");
  const std::uint64_t goal_node = goal.value_or(UINT64_MAX);  // never a position
  // At most one push per slot plus the source.
  return algorithms::traversal::with_push_counter(out.num_slots(), [&]<class Count>(Count) {
    return dijkstra_search<Count>(out, n, costs.data(), source, goal_node);
  });
}

}  // namespace tamsel::rx
