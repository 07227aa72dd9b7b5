// rx::build_rx on edge lists too long for 32-bit edge indices, which Python
// cannot reach: the lists are 2^32 entries of address space that may not be
// read (PROT_NONE), so the refusal must come before any entry is looked at.
// Exits non-zero on a mismatch.
#include <sys/mman.h>

#include <cstdio>
#include <cstdint>
#include <span>
#include <string>

#include "rx/rx.h"

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  constexpr std::size_t m = std::size_t{1} << 32;
  constexpr std::size_t bytes = m * sizeof(std::uint32_t);
  void* region = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) {
    std::fprintf(stderr, "skipped: no room for 16 GiB of address space\n");
    return 0;
  }
  const std::span<const std::uint32_t> huge(static_cast<const std::uint32_t*>(region), m);

  auto r = tamsel::rx::build_rx(3, true, huge, huge, std::nullopt);
  expect(!r.ok() && r.error().kind == tamsel::ErrorKind::Value &&
             r.error().message == "edge count 4294967296 exceeds 4294967295",
         "2^32 edges are refused");
  // A length mismatch is still reported first.
  auto mismatch = tamsel::rx::build_rx(3, true, huge, huge.first(m - 1), std::nullopt);
  expect(!mismatch.ok() && mismatch.error().message == "edge arrays differ in length", "length check first");
  // Node counts beyond 32-bit positions, before any endpoint is compared.
  const std::uint32_t one[1] = {0};
  auto nodes = tamsel::rx::build_rx(std::uint64_t{1} << 32, false, one, one, std::nullopt);
  expect(!nodes.ok() && nodes.error().message == "node count 4294967296 exceeds 4294967295", "2^32 nodes");
  munmap(region, bytes);
  return failures == 0 ? 0 : 1;
}
