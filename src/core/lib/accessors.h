// The signatures of CoreGraph's small read-only methods, and the declarations
// of their wrappers (defined in lib/accessors.cpp). The method lists
// (core_graph_type.cpp, module.cpp) make each table row from a signature and
// its wrapper, so this header does not depend on them.
#pragma once

#include "py/signature.h"

namespace tamsel::lib {

using HasExactPredSig = py::Signature<"CoreGraph", "has_exact_pred($self)">;
// True for an undirected graph without any loading, since its `out` rows already serve both
// directions.
HasExactPredSig::Wrapper has_exact_pred;

using IsNativeSig =
    py::Signature<"CoreGraph", "is_native($self)", "Built natively (not converted from a NetworkX graph).">;
IsNativeSig::Wrapper is_native;

using NeighborsSig = py::Signature<"CoreGraph", "neighbors($self, v)",
                                   "Neighbors of `v` (successors for directed graphs), in NetworkX order.">;
NeighborsSig::Wrapper neighbors;

using PredecessorsSig = py::Signature<"CoreGraph", "predecessors($self, v)">;
// Sources of the edges into `v`, ascending on a directed graph unless the rows were built in the
// caller's order; on an undirected graph the same list as neighbors(v).
PredecessorsSig::Wrapper predecessors;

using HasEdgeSig = py::Signature<"CoreGraph", "has_edge($self, u, v)">;
// On an undirected graph the order of `u` and `v` does not change the answer, because each edge is
// listed in both rows.
HasEdgeSig::Wrapper has_edge;

using DegreesSig =
    py::Signature<"CoreGraph", "degrees($self)", "NetworkX degrees: self-loops count twice; directed = in + out.">;
DegreesSig::Wrapper degrees;

using EdgesInOrderSig = py::Signature<"CoreGraph", "edges_in_order($self)",
                                      "Edges in `G.edges` order: `(u, v, edge id or None)` positions. For\n"
                                      "undirected graphs each edge once, from its earlier endpoint.">;
// Returns three parallel lists, not a list of triples. An undirected edge 0-1 appears as u = 0, v
// = 1; its second slot, in row 1, is skipped because 0 is below 1.
EdgesInOrderSig::Wrapper edges_in_order;

using NativeEdgesSig = py::Signature<"CoreGraph", "native_edges($self)",
                                     "Native graphs: edges in insertion order, and each attribute's\n"
                                     "`(name, values, kinds)` per edge (kinds: 0 absent, 1 int, 2 float,\n"
                                     "3 None, 4 bool).">;
NativeEdgesSig::Wrapper native_edges;

using AttributeNamesSig = py::Signature<"CoreGraph", "attribute_names($self)">;
// Lists the converted weight columns, sorted by name; the attributes of a native graph's edges are
// read through native_edges.
AttributeNamesSig::Wrapper attribute_names;

using NumberOfEdgesSig = py::Signature<"CoreGraph", "number_of_edges($self)">;
NumberOfEdgesSig::Wrapper number_of_edges;

using WeightInfoSig =
    py::Signature<"CoreGraph", "weight_info($self, attr=None)",
                  "`(all_int, has_hidden)` for an edge attribute (unit weights: `(True, False)`).">;
// An attribute that has no converted column gives the same pair as unit weights, so the result
// does not tell whether the name is known.
WeightInfoSig::Wrapper weight_info;

using WeightMixedSig = py::Signature<"CoreGraph", "weight_mixed($self, attr=None)",
                                     "Whether an edge attribute mixes int and float values.">;
// False when `attr` is None or has no converted column. Bools count as ints here.
WeightMixedSig::Wrapper weight_mixed;

}  // namespace tamsel::lib
