// The small read-only methods of CoreGraph: rows, the edge test, degrees,
// edges in G.edges order, native edges, weight-column names and flags, the
// edge count. Each keeps the interpreter lock for the whole call.
#include <algorithm>

#include "lib/accessors.h"
#include "lib/objects.h"

namespace tamsel::lib {
namespace {

// The converted column named `name`, if any.
const graph::Weights* column_of(const graph::CoreGraph& g, const std::optional<std::string>& name) {
  // No name and a name without a column both give null, so the two flag methods below answer with
  // defaults in either case, where CoreGraph::weight_slice can fail on an unknown name.
  if (!name) return nullptr;
  auto it = g.weights.find(*name);
  return it == g.weights.end() ? nullptr : &it->second;
}

}  // namespace

PyObject* has_exact_pred(PyObject* self, PyObject*) noexcept {
  // For a directed graph whose `pred` rows are not exact, the answer turns from False to True once
  // exact_pred is loaded; that cache is set once, so it does not turn back.
  return py::frame([&] { return py::new_bool(graph_of(self).has_exact_pred()).release(); });
}

PyObject* is_native(PyObject* self, PyObject*) noexcept {
  return py::frame([&] { return py::new_bool(graph_of(self).native.has_value()).release(); });
}

PyObject* neighbors(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = NeighborsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    // The position must be checked before neighbors(), which reads offsets[v] and offsets[v + 1]
    // with no bounds test of its own.
    const std::uint32_t v = checked_position(g, a.to<0>(py::to_position));
    return py::list_of_u32(g.out.neighbors(v)).release();
  });
}

PyObject* predecessors(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = PredecessorsSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    const std::uint32_t v = checked_position(g, a.to<0>(py::to_position));
    // These are the rows as built. On a directed graph their order can differ from G._pred even
    // after exact_pred is loaded, since reverse_rows() does not look at that cache.
    return py::list_of_u32(g.reverse_rows().neighbors(v)).release();
  });
}

PyObject* has_edge(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = HasEdgeSig::bind(args, nargs, kwnames);
    const auto& g = graph_of(self);
    // Both arguments are converted before either is compared with n, so a `v` that cannot be
    // converted is reported ahead of a `u` outside the graph.
    const std::uint64_t u64 = a.to<0>(py::to_position);
    const std::uint64_t v64 = a.to<1>(py::to_position);
    const std::uint32_t u = checked_position(g, u64);
    const std::uint32_t v = checked_position(g, v64);
    // A linear scan, because rows keep the caller's order and cannot be searched by bisection. The
    // cost is the length of u's row, and on a directed graph only u -> v is tested.
    const auto row = g.out.neighbors(u);
    return py::new_bool(std::find(row.begin(), row.end(), v) != row.end()).release();
  });
}

PyObject* degrees(PyObject* self, PyObject*) noexcept {
  return py::frame([&] { return py::list_of_u64(graph_of(self).degrees()).release(); });
}

PyObject* edges_in_order(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    const graph::EdgeOrder edges = g.edges_in_order();
    py::Ref ulist = py::list_of_u32(edges.u);
    py::Ref vlist = py::list_of_u32(edges.v);
    // `edges.id` is empty on a converted graph; None keeps that apart from a native graph that has
    // no edges, which gives an empty list.
    py::Ref idlist = g.native ? py::list_of_u32(edges.id) : py::none();
    return py::tuple_of({ulist.release(), vlist.release(), idlist.release()}).release();
  });
}

PyObject* native_edges(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    // None means the graph was converted. A native graph without edges still returns a tuple, with
    // empty lists in it.
    if (!g.native) return py::none().release();
    const graph::NativeEdges& ne = *g.native;
    py::Ref src = py::list_of_u32(ne.src);
    py::Ref dst = py::list_of_u32(ne.dst);
    py::Ref attrs = py::new_list(static_cast<Py_ssize_t>(ne.attrs.size()));
    for (std::size_t i = 0; i < ne.attrs.size(); ++i) {
      const graph::EdgeAttr& a = ne.attrs[i];
      py::Ref name = py::new_str(a.name);
      py::Ref values = py::list_of_f64(a.values);
      // The length is passed explicitly because Absent is the byte 0, which would end a C string:
      // the kinds Int, Absent, Float become the three bytes 1, 0, 2.
      py::Ref kinds =
          py::new_bytes(std::string_view(reinterpret_cast<const char*>(a.kinds.data()), a.kinds.size()));
      py::list_set(attrs.get(), static_cast<Py_ssize_t>(i),
                   py::tuple_of({name.release(), values.release(), kinds.release()}));
    }
    return py::tuple_of({src.release(), dst.release(), attrs.release()}).release();
  });
}

PyObject* attribute_names(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    const auto& g = graph_of(self);
    Vec<std::string_view> names;
    // The views point at the map's own keys, which stay put because the graph no longer changes.
    // Sorting them makes the result independent of the map's iteration order; "Z" comes before
    // "a".
    for (const auto& [name, w] : g.weights) names.push_back(name);
    std::stable_sort(names.begin(), names.end());  // by UTF-8 bytes
    py::Ref list = py::new_list(static_cast<Py_ssize_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
      py::list_set(list.get(), static_cast<Py_ssize_t>(i), py::new_str(names[i]));
    return list.release();
  });
}

PyObject* number_of_edges(PyObject* self, PyObject*) noexcept {
  // Counts edges and not slots: an undirected graph with the edge 0-1 and a self-loop on 2 has 3
  // slots and one looped node, so (3 + 1) / 2 = 2.
  return py::frame([&] { return py::new_u64(graph_of(self).number_of_edges()).release(); });
}

PyObject* weight_info(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = WeightInfoSig::bind(args, nargs, kwnames);
    const graph::Weights* w = column_of(graph_of(self), a.to<0>(py::to_opt_name));
    const bool all_int = w ? w->flags.all_int : true;
    const bool hidden = w ? w->flags.has_hidden : false;
    return py::tuple_of({py::new_bool(all_int).release(), py::new_bool(hidden).release()}).release();
  });
}

PyObject* weight_mixed(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = WeightMixedSig::bind(args, nargs, kwnames);
    const graph::Weights* w = column_of(graph_of(self), a.to<0>(py::to_opt_name));
    // Needs both an int and a float: 1 and 2.5 give True, 1.5 and 2.5 leave any_int false, and 1
    // and None leave all_int true, so the last two give False.
    return py::new_bool(w && w->flags.any_int && !w->flags.all_int).release();
  });
}

}  // namespace tamsel::lib
