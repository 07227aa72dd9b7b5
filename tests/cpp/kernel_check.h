// What the C++ kernel tests share: a failure counter with its check, rows
// given as lists, and the exit status. Each test is one executable.
#pragma once

#include <cstdio>
#include <vector>

#include "graph/core_graph.h"

namespace kernel_check {

inline int failures = 0;

inline void expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

// A Csr whose row u lists r[u].
inline tamsel::graph::Csr rows(const std::vector<std::vector<std::uint32_t>>& r) {
  tamsel::graph::Csr csr;
  csr.offsets.push_back(0);
  for (const auto& row : r) {
    csr.targets.insert(csr.targets.end(), row.begin(), row.end());
    csr.offsets.push_back(csr.targets.size());
  }
  return csr;
}

// The exit status of main: non-zero after any failed check.
inline int finish() {
  if (failures) std::fprintf(stderr, "%d failures\n", failures);
  return failures ? 1 : 0;
}

}  // namespace kernel_check
