// Many-source Dijkstra runs on the worker pool: per-source settling orders
// and distances, and per-source (reached, max) summaries with one grand total
// of all distances summed on the calling thread in source order. A
// contradiction is a per-source result here, never an exception. Runs
// without the interpreter lock; pure C++: no Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algorithms/dijkstra.h"
#include "graph/core_graph.h"

namespace tamsel::algorithms::distance {

// One Dijkstra search per entry of `sources` (each < n, checked by the
// caller) over `csr` with the column and cutoff, on the pool with one
// DijkstraState per piece. Entry i is the settled nodes and distances of
// sources[i], or nullopt where that search met NegativeCycle.
std::vector<std::optional<traversal::Lengths>> dijkstra_many(
    const graph::Csr& csr, std::uint64_t n, std::span<const std::uint32_t> sources,
    std::optional<std::span<const double>> weights, std::optional<double> cutoff);

struct StatsEntry {
  std::uint64_t reached;  // settled nodes, the source included
  double max;             // largest settled distance
};

struct DijkstraStats {
  std::vector<std::optional<StatsEntry>> entries;  // nullopt: NegativeCycle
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
