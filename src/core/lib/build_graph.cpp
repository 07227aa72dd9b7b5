// build_graph: a CoreGraph from a NetworkX graph's internals in one pass.
// Reading the Python objects happens here with the lock held; the counting
// transpose and the assembly are plain native code (graph::assemble_converted).
#include "lib/build_graph.h"
#include "lib/objects.h"
#include "lib/nx_read.h"

namespace tamsel::lib {

PyObject* build_graph(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return py::frame([&] {
    auto a = BuildGraphSig::bind(args, nargs, kwnames);
    PyObject* nodes = a.to<0>(py::to_list);
    PyObject* index = a.to<1>(py::to_dict);
    PyObject* succ = a[2];
    const bool directed = a.to<3>(py::to_flag);
    const Vec<Attr> attrs = a.to<4>(to_attrs);
    const bool multigraph = a.to<5>(py::to_flag_or, false);

    if (static_cast<std::uint64_t>(PyList_Size(nodes)) > graph::MAX_NODES)
      py::raise(PyExc_NotImplementedError, "graph has too many nodes");
    Vec<graph::WeightFlags> flags(attrs.size());
    const NodeList node_list(nodes);  // as it is now, whatever callbacks do to it
    const NodeIndex node_index(node_list, index);
    AdjRows rows = read_adj(node_list, node_index, succ, attrs, flags, multigraph);
    // Rows read from an inconsistent mapping (or one changed by a callback
    // during the walk) may list u in v's row without v in u's: no graph.
    if (!directed && !graph::is_transpose_in_any_order(rows.csr, rows.csr))
      py::raise(PyExc_ValueError, "undirected adjacency is not symmetric");
    const Vec<std::string> names = attr_names(attrs);

    Vec<std::pair<std::string, graph::Weights>> columns;
    columns.reserve(attrs.size());
    for (std::size_t k = 0; k < attrs.size(); ++k) {
      graph::Weights w;
      w.values = std::move(rows.columns[k]);
      w.flags = flags[k];
      columns.emplace_back(names[k], std::move(w));
    }
    graph::CoreGraph g =
        graph::assemble_converted(node_index.size(), directed, std::move(rows.csr), std::move(columns));
    return wrap_graph(std::move(g)).release();
  });
}

}  // namespace tamsel::lib
