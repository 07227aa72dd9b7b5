// The distance family: per-source summaries of unweighted breadth-first
// searches (nodes reached, sum of hop distances, largest hop distance) by
// bit-parallel BFS, where up to 64 searches share one scan of the rows, and
// many-source Dijkstra runs on the worker pool (per-source settling orders
// and distances, per-source (reached, max) summaries with one grand total
// summed on the calling thread in source order; a contradiction is a
// per-source result here, never an exception). No orders or levels of BFS
// (see traversal for those). Pure C++: no Python here; everything runs
// without the interpreter lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/traversal/dijkstra.h"
#include "graph/core_graph.h"
#include "support/alloc.h"

namespace tamsel::algorithms::distance {

// Summary of one unweighted BFS from one source.
struct BfsStats {
  std::uint64_t reached = 1;  // nodes reached, the source included (at least 1)
  std::uint64_t total = 0;    // sum of the hop distances of the reached nodes
  std::uint32_t max = 0;      // largest hop distance; 0 when only the source is reached

  friend bool operator==(const BfsStats&, const BfsStats&) = default;
};

// Searches run together in one chunk: one per bit of a word.
inline constexpr std::size_t BFS_CHUNK = 64;

// Scratch of one piece of the parallel loop; bit j stands for the j-th source
// of the chunk being searched. The word arrays hold one word per node; the
// two level arrays trade roles from level to level and are all zero between
// chunks, so only `visited` is cleared per chunk. A level whose arrivals sit
// on few nodes is scanned from a list of those nodes instead of over all n
// words; the two lists (one per level array) hold at most `list_capacity()`
// nodes, a small fraction of n.
struct BitParallelBfs {
  Vec<std::uint64_t> visited;   // bit j: reached by search j
  Vec<std::uint64_t> frontier;  // bit j: search j arrives here at the level being scanned
  Vec<std::uint64_t> next;      // bits gathered for the following level
  Vec<std::uint32_t> listed;    // the nodes with a non-zero frontier word, when few
  Vec<std::uint32_t> next_listed;  // the nodes with a non-zero next word, when few

  // A level is scanned from its list while the list has at most
  // n / SPARSE_FACTOR nodes; larger levels scan all n words.
  static constexpr std::uint64_t SPARSE_FACTOR = 32;
  static constexpr std::uint64_t list_capacity(std::uint64_t n) { return n / SPARSE_FACTOR; }

  explicit BitParallelBfs(std::uint64_t n)
      : visited(n), frontier(n), next(n), listed(list_capacity(n)), next_listed(list_capacity(n)) {}
};

// One BfsStats per entry of `sources`, in the order of `sources` (duplicates
// are searched independently). Walks the rows of `csr` (n rows, every target
// below n, as every builder guarantees); every source must be below n. Runs
// on the worker pool, one chunk of 64 consecutive sources per item; the pool
// is looked up even when `sources` is empty. No error result: a source at or
// beyond n, or a Csr without n rows, is an internal failure.
Vec<BfsStats> bfs_stats(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources);

// The searches of one chunk (at most BFS_CHUNK sources, each below the
// scratch's node count), written to `out` (same length as `chunk`). Serial,
// on the calling thread; `scratch` must have been made for the rows of `csr`
// and may be reused for any number of chunks.
void bfs_stats_chunk(const graph::Csr& csr, BitParallelBfs& scratch, std::span<const std::uint32_t> chunk,
                     std::span<BfsStats> out);

// A plain queue BFS from one source: the serial reference the bit-parallel
// kernel is tested against.
BfsStats bfs_stats_reference(const graph::Csr& csr, std::uint64_t n, std::uint32_t source);

// Many-source Dijkstra runs.

// One Dijkstra search per entry of `sources` (each < n, checked by the
// caller) over `csr` with the column and cutoff, on the pool with one
// DijkstraState per piece. Entry i is the settled nodes and distances of
// sources[i], or nullopt where that search met NegativeCycle.
Vec<std::optional<traversal::DijkstraLengths>> dijkstra_many(const graph::Csr& csr, std::uint64_t n,
                                                             std::span<const std::uint32_t> sources,
                                                             std::optional<std::span<const double>> weights,
                                                             std::optional<double> cutoff);

struct StatsEntry {
  std::uint64_t reached;  // settled nodes, the source included
  double max;             // largest settled distance
};

struct DijkstraStats {
  Vec<std::optional<StatsEntry>> entries;  // nullopt: NegativeCycle
  std::optional<double> total;  // nullopt once any source met NegativeCycle
};

// Per source (each < n) a search without cutoff. The total is one
// left-to-right sum from 0.0 over the sources in list order and, within a
// source, its distances in settling order. Sources run in blocks of
// max(1, T) * 64 (T the pool size), each summed on the calling thread once
// its loop has ended, so at most one block of distance lists exists at once.
DijkstraStats dijkstra_stats(const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
                             std::optional<std::span<const double>> weights);

}  // namespace tamsel::algorithms::distance
