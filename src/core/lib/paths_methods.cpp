// The Python methods of the paths family: BFS trees and reachability,
// bidirectional searches, Dijkstra trees and paths, and all shortest paths.
// Arguments are converted and checked with the lock held; the searches run
// without it (the many-source ones on the worker pool).
#include "algorithms/paths.h"
#include "lib/methods.h"

namespace tamsel::lib {

// BFS trees and reachability; bidirectional searches.

// Dijkstra trees and paths; all shortest paths.

}  // namespace tamsel::lib
