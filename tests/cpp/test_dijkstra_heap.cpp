// The Dijkstra heap against a sort by the IEEE 754 total order, then the
// push counter: special values (signed zeros, infinities, NaNs of both
// signs), ties on distance, both counter widths. Exits non-zero on a mismatch.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "algorithms/traversal/heap.h"

using namespace tamsel::algorithms::traversal;

template <class Count>
bool check(std::mt19937_64& rng) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double specials[] = {0.0, -0.0, inf, -inf, nan, -nan, 1.0, -1.0, 1e-310, -1e-310, 2.5, 2.5};
  struct Item {
    HeapKey key;
    std::uint32_t node;
  };
  std::vector<Item> items;
  BasicDijkstraHeap<Count> heap;
  std::uint64_t count = 0;
  for (int round = 0; round < 200; ++round) {
    const int pushes = static_cast<int>(rng() % 40);
    for (int i = 0; i < pushes; ++i) {
      const double d =
          (rng() % 3 == 0) ? specials[rng() % std::size(specials)] : static_cast<double>(rng() % 8) * 0.5;
      const Item it{HeapKey{d, count++}, static_cast<std::uint32_t>(rng() % 1000)};
      items.push_back(it);
      heap.push(it.key, it.node);
    }
    // Pop a few and compare with the smallest remaining items.
    // The reference order: the total order of the distance, then the push
    // counter (unique, so no node is compared).
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      const std::int64_t ka = total_order_bits(a.key.dist), kb = total_order_bits(b.key.dist);
      return ka != kb ? ka < kb : a.key.count < b.key.count;
    });
    const std::size_t pops = std::min<std::size_t>(items.size(), rng() % 30);
    for (std::size_t i = 0; i < pops; ++i) {
      HeapKey k;
      std::uint32_t node;
      heap.pop(k, node);
      if (std::bit_cast<std::uint64_t>(k.dist) != std::bit_cast<std::uint64_t>(items[i].key.dist) ||
          k.count != items[i].key.count || node != items[i].node) {
        std::printf("FAIL pop %zu of round %d\n", i, round);
        return false;
      }
    }
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(pops));
    if (heap.size() != items.size()) return false;
  }
  return true;
}

int main() {
  // The total order itself on a ladder of values.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double ladder[] = {-nan, -inf, -1.0, -1e-310, -0.0, 0.0, 1e-310, 1.0, inf, nan};
  for (std::size_t i = 0; i + 1 < std::size(ladder); ++i) {
    if (!(total_order_bits(ladder[i]) < total_order_bits(ladder[i + 1]))) {
      std::printf("FAIL order at %zu\n", i);
      return 1;
    }
    if (std::bit_cast<std::uint64_t>(from_total_order_bits(total_order_bits(ladder[i]))) !=
        std::bit_cast<std::uint64_t>(ladder[i])) {
      std::printf("FAIL inverse at %zu\n", i);
      return 1;
    }
  }
  std::mt19937_64 rng(7);
  if (!check<std::uint32_t>(rng) || !check<std::uint64_t>(rng)) return 1;
  std::printf("ok heap\n");
  return 0;
}
