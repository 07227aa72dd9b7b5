// The serialized form of a CoreGraph: a little-endian byte string that begins
// with the magic "TMS3" and holds every field of the graph except the
// unit-weight cache. The writer emits version 3; the reader also accepts
// version 2 (whose weight columns lack the any_int byte). The reader treats
// its input as untrusted: every count is checked against the bytes left
// before anything is reserved, and any structural fault is the one error
// malformed(). Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::serialize {

// The graph as a version-3 byte string. Never fails.
Vec<std::uint8_t> to_bytes(const graph::CoreGraph& g);

// A new graph equal to the one that was written (its exact predecessor order
// filled when the data carry one, its unit-weight cache empty), or
// malformed().
Result<graph::CoreGraph> from_bytes(std::span<const std::uint8_t> data);

// ValueError "malformed tamsel graph data".
ErrorValue malformed();

}  // namespace tamsel::serialize
