// The signatures of the directed module's methods, and the declarations of
// their wrappers (defined in lib/directed_methods.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using StronglyConnectedComponentsSig = py::Signature<"CoreGraph", "strongly_connected_components($self)">;
StronglyConnectedComponentsSig::Wrapper strongly_connected_components;

using WeaklyConnectedComponentsSig = py::Signature<"CoreGraph", "weakly_connected_components($self)">;
WeaklyConnectedComponentsSig::Wrapper weakly_connected_components;

using IndegreesAfterSig = py::Signature<"CoreGraph", "indegrees_after($self, processed)",
                                        "In-degrees left after removing the out-edges of `processed` nodes:\n"
                                        "the state of `nx.topological_generations` after those generations.">;
IndegreesAfterSig::Wrapper indegrees_after;

using TopologicalGenerationsSig =
    py::Signature<"CoreGraph", "topological_generations($self)", "`(generations, has_cycle)`">;
TopologicalGenerationsSig::Wrapper topological_generations;

}  // namespace tamsel::lib
