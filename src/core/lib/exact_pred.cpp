// CoreGraph.load_exact_pred: reads G._pred with the same walker that
// build_graph runs over G._adj and installs the rows, in NetworkX's
// predecessor order, in the graph's set-once cache. Keeps the interpreter
// lock for the whole call (Python code runs at every lookup).
#include "lib/exact_pred.h"
#include "lib/objects.h"
#include "lib/nx_read.h"

namespace tamsel::lib {
PyObject* load_exact_pred(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = LoadExactPredSig::bind(args, nargs, kwnames);
    PyObject* nodes = a.to<0>(py::to_list);
    PyObject* index = a.to<1>(py::to_dict);
    PyObject* pred = a[2];
    const Vec<Attr> attrs = a.to<3>(to_attrs);
    const bool multigraph = a.to<4>(py::to_flag_or, false);

    // The cache is the graph's only mutable part, so it is reached through
    // the object rather than the read-only view.
    graph::CoreGraph& g = reinterpret_cast<CoreGraphObject*>(self)->graph;
    if (!g.directed || g.exact_pred.get()) return py::none().release();
    if (static_cast<std::uint64_t>(PyList_Size(nodes)) != g.n)
      py::raise(PyExc_ValueError, "node list does not match this graph");

    Vec<graph::WeightFlags> flags(attrs.size());  // read_adj updates them; not kept
    const NodeList node_list(nodes);  // as it is now, whatever callbacks do to it
    const NodeIndex node_index(node_list, index);
    AdjRows rows = read_adj(node_list, node_index, pred, attrs, flags, multigraph);
    // The rows read must be the graph's own predecessor rows in another
    // order: any other rows would make a graph that no builder makes (and
    // whose bytes the reader refuses).
    if (rows.csr.num_slots() != g.out.num_slots() || !graph::same_rows_in_any_order(g.reverse_rows(), rows.csr))
      py::raise(PyExc_ValueError, "predecessors do not match this graph");
    const Vec<std::string> names = attr_names(attrs);

    graph::ExactPred exact{std::move(rows.csr), {}};
    for (std::size_t k = 0; k < attrs.size(); ++k)
      exact.weights.insert_or_assign(names[k], std::move(rows.columns[k]));  // the later name wins
    // Python code run during the walk may have filled the cache meanwhile;
    // the value installed first then stays.
    g.exact_pred.offer(std::move(exact));
    return py::none().release();
  });
}

}  // namespace tamsel::lib
