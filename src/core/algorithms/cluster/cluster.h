// Triangle counts per node, the raw material of NetworkX's triangles,
// clustering and transitivity: no division or normalisation here. The nodes
// are counted independently on the worker pool; the result does not depend
// on the pool size. Runs without the interpreter lock; pure C++: no Python
// here.
#pragma once

#include <cstdint>
#include <span>

#include "graph/core_graph.h"
#include "support/alloc.h"

namespace tamsel::algorithms::cluster {

// One node's counts: t (the triangle count in the form below), d (distinct
// neighbours other than the node, once per direction) and db (reciprocal
// neighbours; 0 in undirected mode).
struct TriangleCount {
  std::uint64_t t = 0;
  std::uint64_t d = 0;
  std::uint64_t db = 0;
};

// The counts of every node of `nodes` (positions below n, in list order,
// repeats allowed). With `pred` absent (undirected mode: an undirected graph,
// or a directed one counted over its successors only), for each node v with
// its distinct neighbours N (v excluded): t = sum over u in N of the slots of
// u's row whose target is a member of N other than u, d = |N|. With `pred`
// (directed mode), N lists v's predecessors, then its other successors, each
// marked with the directions it has (c(u) of 1 or 2): t = sum over u in N of
// c(u) * (sum over the pred and out slots of u with target w != u of the
// directions of w), d = sum of c(u), db = the members with c(u) = 2.
// `symmetric` tells that `out` holds both directions of every edge (an
// undirected graph): for a node list of at least n/8 entries undirected
// mode then finds each triangle once and doubles the per-node totals, the
// same counts faster (node by node again where a row holds parallel slots).
// Runs on
// the worker pool (looked up even for fewer than two nodes); the counts do
// not depend on the pool size.
Vec<TriangleCount> triangle_counts(std::span<const std::uint32_t> nodes, std::uint64_t n, const graph::Csr& out,
                                   const graph::Csr* pred, bool symmetric);

}  // namespace tamsel::algorithms::cluster
