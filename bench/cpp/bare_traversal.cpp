// Bare kernel timings for bench/bench_traversal.py: reads a graph written by
// CoreGraph.__reduce__ and times the searches on its rows with no Python
// around them, printing "name<TAB>seconds" (best of the rounds) per kernel.
//
//   bare_traversal edges FILE SOURCE ROUNDS    bfs_edges, dfs_forward, bfs_tree
//   bare_traversal bidir FILE SOURCE TARGET ROUNDS   bidirectional_dijkstra on "weight"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algorithms/paths.h"
#include "algorithms/traversal.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: bare_traversal edges|bidir FILE SOURCE [TARGET] ROUNDS\n");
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
  if (mode == "edges") {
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
  } else {
    return 2;
  }
  std::fprintf(stderr, "checksum %zu\n", sink);
  return 0;
}
