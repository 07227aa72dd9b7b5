// The paths family: searches that record how every node was reached (BFS
// and Dijkstra trees with parents), reachability, single shortest paths by
// bidirectional search, and the predecessor lists behind all shortest paths.
// Reads the graph only; runs without the interpreter lock. Pure C++: no
// Python here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/dijkstra.h"
#include "graph/core_graph.h"
#include "support/alloc.h"
#include "support/result.h"

namespace tamsel::algorithms::paths {

// BFS trees and reachability.

// Bidirectional searches.

// Dijkstra trees and paths.

// All shortest paths.

}  // namespace tamsel::algorithms::paths
