// The per-chunk state of Brandes' betweenness and the chunked driver that
// node and edge betweenness share: one single-source pass that counts
// shortest paths (breadth-first, or Dijkstra over a weight column) and leaves
// the settle order, the path counts and, in weighted mode, the predecessor
// lists for a backward accumulation pass; and the loop that cuts the sources
// into chunks on the worker pool, runs the passes and a caller's backward
// pass into one partial vector per chunk, and adds the partials in chunk
// order. A state is made once per chunk and reset sparsely between passes,
// over the nodes the previous pass reached. Runs without the interpreter
// lock; pure C++: no Python here.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/traversal/heap.h"
#include "graph/core_graph.h"
#include "parallel/pool.h"
#include "support/alloc.h"

namespace tamsel::algorithms::centrality {

// `x` when `keep`, else +0.0, without a branch (the hot loops add it to a
// count or a dependency, where adding +0.0 leaves the value unchanged).
inline double keep_or_zero(double x, bool keep) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & (std::uint64_t{0} - std::uint64_t{keep}));
}

// Level of a node the current unweighted pass has not reached.
inline constexpr std::uint32_t UNREACHED = 0xFFFFFFFFu;

// What a state is made for: the unweighted pass, the weighted pass, or the
// weighted pass that also records the slot of every predecessor (read only
// by edge betweenness).
enum class BcMode : std::uint8_t { Unweighted, Weighted, WeightedEdges };

struct BcState {
  Vec<double> sigma;        // shortest-path counts of the current pass; 0.0 where unreached
  Vec<double> delta;        // dependencies of the backward pass
  Vec<std::uint32_t> order; // settle order (Brandes' stack); the unweighted FIFO queue too
  // Unweighted mode only (empty otherwise).
  Vec<std::uint32_t> level;  // hop distance from the source, UNREACHED if not reached
  // Weighted modes only (empty otherwise).
  Vec<std::uint8_t> finalized;            // settled in this pass
  Vec<double> tentative;                  // best distance so far, read only where `seen`
  Vec<std::uint8_t> seen;                 // has a tentative distance in this pass
  Vec<Vec<std::uint32_t>> preds;          // equal-distance predecessors, in the order found
  Vec<Vec<std::uint64_t>> pred_edges;     // WeightedEdges only: the out slot of each entry of preds
  Vec<std::uint32_t> touched;             // nodes whose `seen` this pass set
  // The pending pushes, NetworkX's heap of (dist, counter, pred, node)
  // tuples without pred: the tuple that settles a node carries the
  // predecessor that set its distance, which is the first entry of its
  // predecessor list then.
  traversal::DijkstraHeaps heaps;
  BcMode mode = BcMode::Unweighted;

  // A state for `n` nodes; only the fields of the chosen mode take memory.
  static BcState make(std::uint64_t n, BcMode mode);

  // One unweighted pass from `source` (below n) over `csr`: fills sigma, level
  // and order. Every slot counts, so a target listed twice in a row receives
  // the count twice. Builds no predecessor lists: a backward pass finds
  // predecessors (or successors) from the levels.
  void bfs(const graph::Csr& csr, std::uint32_t source);

  // One weighted pass from `source` over `csr`, `weights` holding one value
  // per slot: fills sigma, order, preds and, in WeightedEdges mode,
  // pred_edges. Every count of the pass is twice the number of paths (the
  // source's count is doubled when it is settled); only ratios are read
  // afterwards. Never fails: a settled node is never pushed again, so
  // negative or NaN weights just give their values.
  void dijkstra(const graph::Csr& csr, std::span<const double> weights, std::uint32_t source);
};

// Sources per chunk: the sources are cut into at most 64 chunks, and into no
// more partial vectors of max(len, n) doubles than fit 512 MiB (at least
// one). Depends only on the sizes, never on the pool.
inline std::uint64_t bc_chunk_size(std::uint64_t size, std::uint64_t num_sources) {
  const std::uint64_t budget = 536870912ull / (8 * size);
  const std::uint64_t k = std::min({std::max<std::uint64_t>(budget, 1), num_sources, std::uint64_t{64}});
  return (num_sources + k - 1) / k;
}

// The chunked loop of node and edge betweenness: for every source s, in
// list order within its chunk, the forward pass over `out` (weighted when
// `column` is present, then in `mode`) and `accumulate(state, s, partial)`,
// which adds s's terms to the chunk's partial vector of `len` zeros. The
// partials are added on the calling thread in chunk order, from `len`
// zeros. `len` zeros without touching the pool when there is no source, no
// node or `len` is 0. Preconditions: every source below the row count.
template <class Accumulate>
Vec<double> brandes_chunks(const graph::Csr& out, std::optional<std::span<const double>> column, BcMode mode,
                           std::uint64_t len, std::span<const std::uint32_t> sources, Accumulate&& accumulate) {
  const std::uint64_t n = out.num_rows();
  Vec<double> result(len, 0.0);
  const std::uint64_t num_sources = sources.size();
  if (num_sources == 0 || n == 0 || len == 0) return result;
  const std::uint64_t chunk = bc_chunk_size(std::max(len, n), num_sources);
  const std::uint64_t num_chunks = (num_sources + chunk - 1) / chunk;

  struct NoScratch {};
  auto partials = parallel::map<Vec<double>>(
      num_chunks, [] { return NoScratch{}; },
      [&](NoScratch&, std::size_t c) {
        const auto mine = sources.subspan(c * chunk, std::min(chunk, num_sources - c * chunk));
        BcState st = BcState::make(n, column ? mode : BcMode::Unweighted);
        Vec<double> partial(len, 0.0);
        for (const std::uint32_t s : mine) {
          if (column) {
            st.dijkstra(out, *column, s);
          } else {
            st.bfs(out, s);
          }
          accumulate(st, s, partial);
        }
        return partial;
      });

  for (const Vec<double>& partial : partials) {
    for (std::uint64_t i = 0; i < len; ++i) result[i] = result[i] + partial[i];
  }
  return result;
}

}  // namespace tamsel::algorithms::centrality
