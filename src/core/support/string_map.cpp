// The per-process key and the keyed string hash.
#include "support/string_map.h"

#include <chrono>
#include <random>

namespace tamsel {

std::uint64_t process_hash_key() {
  static const std::uint64_t key = [] {
    std::random_device rd;
    std::uint64_t k = (std::uint64_t(rd()) << 32) ^ rd();
    k ^= std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return k | 1;
  }();
  return key;
}

std::size_t KeyedStringHash::operator()(std::string_view s) const noexcept {
  // FNV-1a seeded with the process key, then a final avalanche (splitmix64).
  std::uint64_t h = 0xcbf29ce484222325ull ^ process_hash_key();
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return static_cast<std::size_t>(h);
}

}  // namespace tamsel
