// The tree run of the Dijkstra engine against a plain serial reference with
// its own arrays (tentative +inf, seen, finalized) and a std::priority_queue:
// order, distances (bits), parents, first-seen order, targets and cutoffs,
// on random graphs with hidden (NaN), zero and negative weights. One state
// serves every search in turn, mixing plain and tree runs and runs that end
// on NegativeCycle, as the many-source loops reuse it. Exits non-zero on a
// mismatch.
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "algorithms/traversal/dijkstra.h"
#include "algorithms/paths/paths.h"

using namespace tamsel;
using algorithms::traversal::DijkstraState;
using algorithms::traversal::total_order_bits;

// Checks the Dijkstra engine by running each random search twice, once through a simple model and
// once through the shared state, and comparing the results. The model fills a Reference: order and
// dist run in parallel by finalization position, while parent is indexed by node and first_seen
// holds nodes in discovery order. After a contradiction only negative_cycle is meaningful, since
// the other fields stop wherever the search did. A fixed seed drives all draws from one generator,
// so adding or reordering a draw changes each later case.
struct Reference {
  bool negative_cycle = false;
  std::vector<std::uint32_t> order, first_seen, parent;
  std::vector<double> dist;
};

Reference reference(const graph::Csr& csr, std::uint64_t n, const std::vector<double>* w, std::uint32_t source,
                    std::optional<double> cutoff, std::optional<std::uint64_t> target) {
  Reference r;
  std::vector<char> finalized(n, 0), seen(n, 0);
  std::vector<double> final_dist(n, 0.0), tentative(n, std::numeric_limits<double>::infinity());
  r.parent.assign(n, graph::NO_PARENT);
  using Item = std::tuple<std::int64_t, std::uint64_t, std::uint32_t, double>;
  // Entries sort by distance key, then by push counter. The counter is unique, so equal distances
  // leave in push order and the node and raw distance never decide.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  std::uint64_t counter = 0;
  r.first_seen.push_back(source);
  tentative[source] = 0.0;
  seen[source] = 1;
  heap.emplace(total_order_bits(0.0), 0, source, 0.0);
  while (!heap.empty()) {
    const auto [key, count, u, d] = heap.top();
    heap.pop();
    // An improved node is pushed again and its older entry stays in the heap; this drops the
    // leftovers once the node has its final distance.
    if (finalized[u]) continue;
    finalized[u] = 1;
    final_dist[u] = d;
    r.order.push_back(u);
    r.dist.push_back(d);
    // The target is recorded in order and dist, but its row is not scanned. Nodes already seen and
    // not yet finalized remain in first_seen with a parent.
    if (target && u == *target) break;
    for (std::uint64_t slot = csr.offsets[u]; slot < csr.offsets[u + 1]; ++slot) {
      const double cost = w ? (*w)[slot] : 1.0;
      if (std::isnan(cost)) continue;
      const double vu = d + cost;
      // The cutoff is inclusive: with a cutoff of 1.5, a path of length 1.5 is kept. A node
      // reached only by longer paths never enters first_seen.
      if (cutoff && vu > *cutoff) continue;
      const std::uint32_t v = csr.targets[slot];
      if (finalized[v]) {
        // A finalized node can only be undercut through a negative weight: a self-loop of -0.25 on
        // a node at 0.0 gives -0.25 and stops the search. An equal distance, as on a zero-weight
        // loop, is no contradiction.
        if (final_dist[v] > vu) {
          r.negative_cycle = true;
          return r;
        }
      } else if (!seen[v] || tentative[v] > vu) {
        // Improvements must be strict, so among equal paths the first one keeps the parent.
        // Discovery is recorded once per node, however often it is pushed again.
        if (!seen[v]) r.first_seen.push_back(v);
        seen[v] = 1;
        tentative[v] = vu;
        heap.emplace(total_order_bits(vu), ++counter, v, vu);
        r.parent[v] = u;
      }
    }
  }
  return r;
}

// Spreads m slots over n rows, with self-loops and repeated targets possible. n must be at least 1
// when m is not 0, because of the modulo.
graph::Csr random_rows(std::mt19937_64& rng, std::uint32_t n, std::uint32_t m) {
  std::vector<std::vector<std::uint32_t>> rows(n);
  for (std::uint32_t e = 0; e < m; ++e) rows[rng() % n].push_back(static_cast<std::uint32_t>(rng() % n));
  graph::Csr csr;
  csr.offsets.push_back(0);
  for (const auto& row : rows) {
    csr.targets.insert(csr.targets.end(), row.begin(), row.end());
    csr.offsets.push_back(csr.targets.size());
  }
  return csr;
}

// Compares representations, so 0.0 and -0.0 differ and a NaN matches an identical NaN, the reverse
// of what == gives.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

int main() {
  std::mt19937_64 rng(7);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double choices[] = {1.0, 2.0, 0.5, 0.0, 3.0, nan, 1.5, -0.25};
  int cycles = 0, checked = 0;
  // One state serves graphs of every size in turn.
  DijkstraState state;
  for (int round = 0; round < 60; ++round) {
    const std::uint32_t n = 1 + static_cast<std::uint32_t>(rng() % 40);
    const graph::Csr csr = random_rows(rng, n, static_cast<std::uint32_t>(rng() % (4 * n + 1)));
    std::vector<double> w(csr.num_slots());
    // Every fourth graph has negative weights; the others none.
    const std::size_t kinds = round % 4 == 0 ? std::size(choices) : std::size(choices) - 1;
    // The negative weight must stay last in choices: three rounds in four draw from the first
    // seven entries only, and so cannot produce a contradiction.
    for (double& x : w) x = choices[rng() % kinds];
    for (int search = 0; search < 12; ++search) {
      const auto source = static_cast<std::uint32_t>(rng() % n);
      // About a third of the searches pass no column, which makes each slot cost 1.0 in the
      // reference.
      const std::vector<double>* column = rng() % 3 ? &w : nullptr;
      const auto span = column ? std::optional<std::span<const double>>(*column) : std::nullopt;
      const std::optional<double> cutoff =
          rng() % 2 ? std::optional<double>(static_cast<double>(rng() % 6) * 0.75) : std::nullopt;
      // The draw reaches n + 1, so a target may be n or n + 1, which match no node; the search
      // then runs until the heap is empty.
      const std::optional<std::uint64_t> target =
          rng() % 2 ? std::optional<std::uint64_t>(rng() % (n + 2)) : std::nullopt;
      const Reference ref = reference(csr, n, column, source, cutoff, target);
      cycles += ref.negative_cycle;
      ++checked;
      if (rng() % 4 == 0) {
        // A plain run between tree runs: the same order and distances as
        // the tree without a target.
        const Reference full = reference(csr, n, column, source, cutoff, std::nullopt);
        const bool cycle = state.run(csr, span, source, cutoff).has_value();
        bool ok = cycle == full.negative_cycle;
        if (ok && !cycle) {
          ok = std::vector<std::uint32_t>(state.order.begin(), state.order.end()) == full.order;
          // The state's dist is indexed by node and the reference's by position, hence the lookup
          // through order.
          for (std::size_t i = 0; ok && i < full.order.size(); ++i)
            ok = same_bits(state.dist[full.order[i]], full.dist[i]);
        }
        if (!ok) {
          std::printf("FAIL plain run, round %d search %d\n", round, search);
          return 1;
        }
        continue;
      }
      const bool cycle = state.run_tree(csr, span, source, cutoff, target).has_value();
      if (cycle != ref.negative_cycle) {
        std::printf("FAIL negative cycle, round %d search %d\n", round, search);
        return 1;
      }
      // Both sides agree on the contradiction, and the partial results are not compared. The state
      // goes on to the next search as the failed run left it.
      if (cycle) continue;
      bool ok = std::vector<std::uint32_t>(state.order.begin(), state.order.end()) == ref.order &&
                std::vector<std::uint32_t>(state.touched.begin(), state.touched.end()) == ref.first_seen;
      for (std::size_t i = 0; ok && i < ref.order.size(); ++i)
        ok = same_bits(state.dist[ref.order[i]], ref.dist[i]);
      // Covers seen nodes that were never finalized too, such as those still waiting when the
      // target was reached.
      for (std::uint32_t v : ref.first_seen) ok = ok && state.parent[v] == ref.parent[v];
      // The one-call form (the thread's scratch, reused across graphs of
      // every size) agrees with the reference.
      auto tree = algorithms::paths::dijkstra_tree(csr, n, span, source, cutoff, target);
      ok = ok && tree.ok() && std::vector<std::uint32_t>(tree->order.begin(), tree->order.end()) == ref.order &&
           std::vector<std::uint32_t>(tree->first_seen.begin(), tree->first_seen.end()) == ref.first_seen;
      // Here the tree's parent and dist are both by position in order, unlike the state's arrays,
      // so only the reference's parent needs the node lookup.
      for (std::size_t i = 0; ok && i < ref.order.size(); ++i)
        ok = tree->parent[i] == ref.parent[ref.order[i]] && same_bits(tree->dist[i], ref.dist[i]);
      if (!ok) {
        std::printf("FAIL tree, round %d search %d\n", round, search);
        return 1;
      }
    }
  }
  // Guards the test itself: if a change to the weights or the seed left no contradictions, or
  // nothing else, one side of the comparison would go untested while still passing.
  if (cycles == 0 || cycles == checked) {
    std::printf("FAIL the cases do not mix searches with and without contradictions\n");
    return 1;
  }
  std::printf("ok: %d searches, %d negative cycles\n", checked, cycles);
  return 0;
}
