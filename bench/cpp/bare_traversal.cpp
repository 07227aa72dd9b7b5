// Bare kernel timings for bench/bench_traversal.py: reads a graph written by
// CoreGraph.__reduce__ and times the searches on its rows with no Python
// around them, printing "name<TAB>seconds" (best of the rounds) per kernel.
//
//   bare_traversal edges FILE SOURCE ROUNDS    bfs_edges, dfs_forward, bfs_tree
//   bare_traversal bidir FILE SOURCE TARGET ROUNDS   bidirectional_dijkstra on "weight"
//   bare_traversal dijkstra FILE ROUNDS   a search from every node on "weight":
//       the library's engine, and a textbook one (std::priority_queue)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "algorithms/traversal/dijkstra.h"
#include "algorithms/paths/paths.h"
#include "algorithms/traversal/traversal.h"
#include "serialize/serialize.h"

namespace {

using namespace tamsel;

template <class F>
double best_of(int rounds, F&& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    best = std::min(best, dt.count());
  }
  return best;
}

// Dijkstra as a textbook writes it: a binary heap of (distance, push
// counter, node) with stale entries skipped, NetworkX's settling order.
// Returns the number of nodes settled, summed over all sources.
std::size_t textbook_dijkstra_all(const graph::Csr& csr, std::span<const double> w, std::uint64_t n) {
  using Entry = std::tuple<double, std::uint64_t, std::uint32_t>;
  std::vector<double> dist(n);
  std::vector<std::uint8_t> mark(n);  // 1 seen, 2 settled
  std::vector<std::uint32_t> touched;
  std::size_t settled = 0;
  for (std::uint32_t source = 0; source < n; ++source) {
    for (const std::uint32_t t : touched) mark[t] = 0;
    touched.clear();
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    std::uint64_t counter = 0;
    dist[source] = 0.0;
    mark[source] = 1;
    touched.push_back(source);
    heap.emplace(0.0, counter, source);
    while (!heap.empty()) {
      const auto [d, c, u] = heap.top();
      heap.pop();
      if (mark[u] == 2) continue;
      mark[u] = 2;
      ++settled;
      for (std::uint64_t slot = csr.offsets[u]; slot < csr.offsets[u + 1]; ++slot) {
        const std::uint32_t v = csr.targets[slot];
        const double vu = d + w[slot];
        if (mark[v] == 0 || (mark[v] == 1 && vu < dist[v])) {
          if (mark[v] == 0) touched.push_back(v);
          mark[v] = 1;
          dist[v] = vu;
          heap.emplace(vu, ++counter, v);
        }
      }
    }
  }
  return settled;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bare_traversal edges|bidir FILE SOURCE [TARGET] ROUNDS | dijkstra FILE ROUNDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto read = serialize::from_bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!read.ok()) {
    std::fprintf(stderr, "unreadable graph\n");
    return 2;
  }
  const graph::CoreGraph& g = read.value();
  const auto source = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  std::size_t sink = 0;  // keeps the results observable
  if (mode == "edges" && argc >= 5) {
    const int rounds = std::atoi(argv[4]);
    const std::uint32_t starts[] = {source};
    const auto n = static_cast<std::int64_t>(g.n);
    std::printf("bfs_edges\t%.6f\n", best_of(rounds, [&] {
                  sink += algorithms::traversal::bfs_edges(g.out, g.n, source, n).children.size();
                }));
    std::printf("dfs_forward\t%.6f\n", best_of(rounds, [&] {
                  sink += algorithms::traversal::dfs_forward(g.out, g.n, starts, n).children.size();
                }));
    std::printf("bfs_tree\t%.6f\n", best_of(rounds, [&] {
                  sink += algorithms::paths::bfs_tree(g.out, g.n, source, INFINITY).order.size();
                }));
  } else if (mode == "bidir" && argc >= 6) {
    const auto target = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const int rounds = std::atoi(argv[5]);
    const std::optional<std::string> weight = "weight";
    auto forward = g.weight_slice(weight, false);
    auto backward = g.path_adj(weight, true);
    if (!forward.ok() || !backward.ok()) return 2;
    std::printf("bidirectional_dijkstra\t%.6f\n", best_of(rounds, [&] {
                  auto r = algorithms::paths::bidirectional_dijkstra(g.out, forward.value(), *backward->csr,
                                                                     backward->weights, g.n, source, target);
                  sink += r.ok() && r.value() ? r.value()->path.size() : 0;
                }));
  } else if (mode == "dijkstra") {
    const int rounds = std::atoi(argv[3]);
    auto column = g.weight_slice(std::optional<std::string>("weight"), false);
    if (!column.ok() || !column.value()) return 2;
    const std::span<const double> w = *column.value();
    algorithms::traversal::DijkstraState state(g.n);
    std::printf("engine\t%.6f\n", best_of(rounds, [&] {
                  for (std::uint32_t s = 0; s < g.n; ++s) {
                    if (!state.run(g.out, w, s, std::nullopt)) sink += state.order.size();
                  }
                }));
    std::printf("textbook\t%.6f\n", best_of(rounds, [&] { sink += textbook_dijkstra_all(g.out, w, g.n); }));
  } else {
    return 2;
  }
  std::fprintf(stderr, "checksum %zu\n", sink);
  return 0;
}
