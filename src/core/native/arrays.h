// A natively built graph from raw little-endian arrays of endpoints (int64)
// and optional weights (float64): the validation of the arrays, the edge loop
// through the shared Builder and the assembly. Pure C++: no Python here; the
// arrays are read in place, never as Python objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graph/core_graph.h"

namespace tamsel::native {

// `src`, `dst` and `weights` are byte strings of consecutive 8-byte values
// (trailing bytes of an incomplete value are ignored). Checks, in order
// (each a ValueError): equal src/dst counts; one weight per edge; no negative
// endpoint (src first); num_nodes not below the largest endpoint + 1; at most
// 4294967294 nodes; then, edge by edge, "too many edges" and NaN weights.
// n is num_nodes, else the largest endpoint + 1 (0 without edges). With
// weights every edge gets the value of kind float in the column `weight`,
// a repeated edge the later value.
Result<graph::CoreGraph> build_arrays(std::string_view src, std::string_view dst,
                                      std::optional<std::string_view> weights,
                                      std::optional<std::uint64_t> num_nodes, bool directed,
                                      const std::string& weight);

}  // namespace tamsel::native
