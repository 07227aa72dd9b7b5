// The small read-only methods of CoreGraph: rows, the edge test, degrees,
// edges in G.edges order, native edges, weight-column names and flags, the
// edge count. Each keeps the interpreter lock for the whole call.
#include <algorithm>

#include "lib/methods.h"

namespace tamsel::lib {
namespace {

using HasExactPredSig = py::Signature<"CoreGraph", "has_exact_pred($self)">;
using IsNativeSig = py::Signature<"CoreGraph", "is_native($self)",
    "Built natively (not converted from a NetworkX graph).">;
using NeighborsSig = py::Signature<"CoreGraph", "neighbors($self, v)",
    "Neighbors of `v` (successors for directed graphs), in NetworkX order.">;
using PredecessorsSig = py::Signature<"CoreGraph", "predecessors($self, v)">;
using HasEdgeSig = py::Signature<"CoreGraph", "has_edge($self, u, v)">;
using DegreesSig = py::Signature<"CoreGraph", "degrees($self)",
    "NetworkX degrees: self-loops count twice; directed = in + out.">;
using EdgesInOrderSig = py::Signature<"CoreGraph", "edges_in_order($self)",
    "Edges in `G.edges` order: `(u, v, edge id or None)` positions. For\n"
    "undirected graphs each edge once, from its earlier endpoint.">;
using NativeEdgesSig = py::Signature<"CoreGraph", "native_edges($self)",
    "Native graphs: edges in insertion order, and each attribute's\n"
    "`(name, values, kinds)` per edge (kinds: 0 absent, 1 int, 2 float,\n"
    "3 None, 4 bool).">;
using AttributeNamesSig = py::Signature<"CoreGraph", "attribute_names($self)">;
using NumberOfEdgesSig = py::Signature<"CoreGraph", "number_of_edges($self)">;
using WeightInfoSig = py::Signature<"CoreGraph", "weight_info($self, attr=None)",
    "`(all_int, has_hidden)` for an edge attribute (unit weights: `(True, False)`).">;
using WeightMixedSig = py::Signature<"CoreGraph", "weight_mixed($self, attr=None)",
    "Whether an edge attribute mixes int and float values.">;

// The converted column named by the optional `attr` argument, if any.
const graph::Weights* column_of(const graph::CoreGraph& g, PyObject* attr) {
  const auto name = py::to_opt_name(attr, "attr");
  if (!name) return nullptr;
  auto it = g.weights.find(*name);
  return it == g.weights.end() ? nullptr : &it->second;
}

TAMSEL_METHOD_NOARGS(method_has_exact_pred) {
  return py::frame([&] { return py::new_bool(graph_of(self).has_exact_pred()).release(); });
}

TAMSEL_METHOD_NOARGS(method_is_native) {
  return py::frame([&] { return py::new_bool(graph_of(self).native.has_value()).release(); });
}

TAMSEL_METHOD(method_neighbors) {
  return py::frame([&] {
    auto a = NeighborsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint32_t v = checked_position(g, py::to_position(a[0], "v"));
    return py::list_of_u32(g.out.neighbors(v)).release();
  });
}

TAMSEL_METHOD(method_predecessors) {
  return py::frame([&] {
    auto a = PredecessorsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint32_t v = checked_position(g, py::to_position(a[0], "v"));
    return py::list_of_u32(g.reverse_rows().neighbors(v)).release();
  });
}

TAMSEL_METHOD(method_has_edge) {
  return py::frame([&] {
    auto a = HasEdgeSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint64_t u64 = py::to_position(a[0], "u");
    const std::uint64_t v64 = py::to_position(a[1], "v");
    const std::uint32_t u = checked_position(g, u64);
    const std::uint32_t v = checked_position(g, v64);
    const auto row = g.out.neighbors(u);
    return py::new_bool(std::find(row.begin(), row.end(), v) != row.end()).release();
  });
}

TAMSEL_METHOD_NOARGS(method_degrees) {
  return py::frame([&] { return py::list_of_u64(graph_of(self).degrees()).release(); });
}

TAMSEL_METHOD_NOARGS(method_edges_in_order) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    const graph::EdgeOrder edges = g.edges_in_order();
    py::Ref ulist = py::list_of_u32(edges.u);
    py::Ref vlist = py::list_of_u32(edges.v);
    py::Ref idlist = g.native ? py::list_of_u32(edges.id) : py::none();
    return py::tuple_of({ulist.release(), vlist.release(), idlist.release()}).release();
  });
}

TAMSEL_METHOD_NOARGS(method_native_edges) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    if (!g.native) return py::none().release();
    const graph::NativeEdges& ne = *g.native;
    py::Ref src = py::list_of_u32(ne.src);
    py::Ref dst = py::list_of_u32(ne.dst);
    py::Ref attrs = py::new_list(static_cast<Py_ssize_t>(ne.attrs.size()));
    for (std::size_t i = 0; i < ne.attrs.size(); ++i) {
      const graph::EdgeAttr& a = ne.attrs[i];
      py::Ref name = py::new_str(a.name);
      py::Ref values = py::list_of_f64(a.values);
      py::Ref kinds = py::new_bytes(std::string_view(reinterpret_cast<const char*>(a.kinds.data()), a.kinds.size()));
      py::list_set(attrs.get(), static_cast<Py_ssize_t>(i),
                   py::tuple_of({name.release(), values.release(), kinds.release()}));
    }
    return py::tuple_of({src.release(), dst.release(), attrs.release()}).release();
  });
}

TAMSEL_METHOD_NOARGS(method_attribute_names) {
  return py::frame([&] {
    const auto& g = graph_of(self);
    Vec<std::string_view> names;
    for (const auto& [name, w] : g.weights) names.push_back(name);
    std::stable_sort(names.begin(), names.end());  // by UTF-8 bytes
    py::Ref list = py::new_list(static_cast<Py_ssize_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
      py::list_set(list.get(), static_cast<Py_ssize_t>(i), py::new_str(names[i]));
    return list.release();
  });
}

TAMSEL_METHOD_NOARGS(method_number_of_edges) {
  return py::frame([&] { return py::new_u64(graph_of(self).number_of_edges()).release(); });
}

TAMSEL_METHOD(method_weight_info) {
  return py::frame([&] {
    auto a = WeightInfoSig::bind(args, nargs, kwnames);
    const graph::Weights* w = column_of(graph_of(self), a[0]);
    const bool all_int = w ? w->flags.all_int : true;
    const bool hidden = w ? w->flags.has_hidden : false;
    return py::tuple_of({py::new_bool(all_int).release(), py::new_bool(hidden).release()}).release();
  });
}

TAMSEL_METHOD(method_weight_mixed) {
  return py::frame([&] {
    auto a = WeightMixedSig::bind(args, nargs, kwnames);
    const graph::Weights* w = column_of(graph_of(self), a[0]);
    return py::new_bool(w && w->flags.any_int && !w->flags.all_int).release();
  });
}

}  // namespace

const PyMethodDef row_has_exact_pred = HasExactPredSig::row<method_has_exact_pred>();
const PyMethodDef row_is_native = IsNativeSig::row<method_is_native>();
const PyMethodDef row_neighbors = NeighborsSig::row<method_neighbors>();
const PyMethodDef row_predecessors = PredecessorsSig::row<method_predecessors>();
const PyMethodDef row_has_edge = HasEdgeSig::row<method_has_edge>();
const PyMethodDef row_degrees = DegreesSig::row<method_degrees>();
const PyMethodDef row_edges_in_order = EdgesInOrderSig::row<method_edges_in_order>();
const PyMethodDef row_native_edges = NativeEdgesSig::row<method_native_edges>();
const PyMethodDef row_attribute_names = AttributeNamesSig::row<method_attribute_names>();
const PyMethodDef row_number_of_edges = NumberOfEdgesSig::row<method_number_of_edges>();
const PyMethodDef row_weight_info = WeightInfoSig::row<method_weight_info>();
const PyMethodDef row_weight_mixed = WeightMixedSig::row<method_weight_mixed>();

}  // namespace tamsel::lib
