"""Module start-up, the two classes, and the call frame's binding and
conversion texts."""

import pytest
import networkx as nx
import numpy as np

from tamsel import _core
from corpus import convert

ALL = ["CoreGraph", "AllPaths", "build_graph", "_core_graph_from_bytes", "build_native",
       "build_native_arrays", "build_rx", "_py_sum"]


def test_module_surface():
    assert _core.__doc__ == ""
    # Names are appended in registration order; only those registered so far.
    assert _core.__all__ == [n for n in ALL if hasattr(_core, n)]
    assert _core.__all__[:3] == ALL[:3]
    for name in _core.__all__:
        assert hasattr(_core, name)


@pytest.mark.parametrize("cls", ["CoreGraph", "AllPaths"])
def test_classes_refuse_construction_and_subclassing(cls):
    klass = getattr(_core, cls)
    assert klass.__module__ == "tamsel._core"
    assert klass.__name__ == cls and klass.__qualname__ == cls
    with pytest.raises(TypeError):
        klass()
    with pytest.raises(TypeError):
        type("Sub", (klass,), {})


def test_class_docstrings():
    assert _core.CoreGraph.__doc__ is None
    assert _core.AllPaths.__doc__ == "Lazy iterator over `all_shortest_paths` results (node positions)."


# CoreGraph's members in the order of its documented table; `directed` is
# the property, every other member a method of the method table.
CORE_GRAPH_MEMBERS = [
    "__reduce__", "load_exact_pred", "has_exact_pred", "directed", "is_native", "neighbors", "predecessors",
    "has_edge", "degrees", "edges_in_order", "native_edges", "attribute_names", "number_of_edges", "weight_info",
    "weight_mixed", "bfs_lengths", "dijkstra_lengths", "connected_components", "betweenness", "edge_betweenness",
    "closeness", "pagerank", "bfs_stats", "dijkstra_stats", "bfs_many", "dijkstra_many", "bfs_tree",
    "dijkstra_tree", "dijkstra_path", "reachable", "triangle_counts", "core_number", "is_bipartite", "eigenvector",
    "katz", "harmonic", "bidirectional_dijkstra", "bfs_edges", "dfs_forward", "greedy_color", "label_propagation",
    "kruskal", "all_shortest_paths", "bidirectional_bfs", "bfs_tree_many", "dijkstra_tree_many", "rx_scc",
    "rx_toposort", "rx_dijkstra", "strongly_connected_components", "weakly_connected_components",
    "indegrees_after", "topological_generations",
]


def test_core_graph_members_in_table_order():
    members = vars(_core.CoreGraph)
    # The class dictionary holds the method table's rows in table order.
    methods = [n for n, v in members.items() if type(v).__name__ == "method_descriptor"]
    assert methods == [n for n in CORE_GRAPH_MEMBERS if n != "directed"]
    assert type(members["directed"]).__name__ == "getset_descriptor"
    assert sorted(n for n in members if n not in CORE_GRAPH_MEMBERS) == ["__doc__", "__len__", "__module__"]
    assert [n for n, v in vars(_core.AllPaths).items() if type(v).__name__ == "method_descriptor"] == ["next_path"]


@pytest.fixture
def path3():
    g, _, _ = convert(nx.path_graph(3))
    return g


def test_len_directed_is_native(path3):
    assert len(path3) == 3
    assert path3.directed is False
    assert path3.is_native() is False
    with pytest.raises(AttributeError):
        path3.directed = True
    with pytest.raises(AttributeError):
        del path3.directed
    empty, _, _ = convert(nx.DiGraph())
    assert len(empty) == 0 and empty.directed is True


class _Meddler:
    """A neighbour equal to node 'b' whose equality test changes the row
    being walked (only Python code called back by the lookup can do that)."""

    def __init__(self, meddle):
        self.meddle = meddle

    def __hash__(self):
        return hash("b")

    def __eq__(self, other):
        self.meddle()
        return other == "b"


def _meddling_row(change):
    row = {}
    row[_Meddler(lambda: change(row))] = {}
    row["a"] = {}
    return row


@pytest.mark.parametrize("change,message", [
    (lambda row: row.__setitem__("c", {}), "dictionary changed size during iteration"),
    (lambda row: (row.pop(next(iter(row))), row.setdefault("c", {})), "dictionary keys changed during iteration"),
])
def test_row_changed_during_walk_is_an_internal_failure(change, message, capfd):
    nodes = ["a", "b", "c"]
    index = {v: i for i, v in enumerate(nodes)}
    adj = {"a": _meddling_row(change), "b": {}, "c": {}}
    with pytest.raises(BaseException) as info:
        _core.build_graph(nodes, index, adj, False, [])
    assert not isinstance(info.value, Exception)
    assert type(info.value).__bases__ == (BaseException,)
    assert info.value.args == (message,)
    err = capfd.readouterr().err
    assert message in err and "nx_read.cpp" in err


BINDING_CASES = [
    # (call, expected message)
    (lambda g: g.neighbors(0, v=1),
     "CoreGraph.neighbors() got multiple values for argument 'v'"),
    (lambda g: g.neighbors(),
     "CoreGraph.neighbors() missing 1 required positional argument: 'v'"),
    (lambda g: g.has_edge(),
     "CoreGraph.has_edge() missing 2 required positional arguments: 'u' and 'v'"),
    (lambda g: g.neighbors(w=1),
     "CoreGraph.neighbors() got an unexpected keyword argument 'w'"),
    (lambda g: g.neighbors(0, 1),
     "CoreGraph.neighbors() takes 1 positional arguments but 2 were given"),
    (lambda g: g.has_edge(0, 1, 2),
     "CoreGraph.has_edge() takes 2 positional arguments but 3 were given"),
    (lambda g: g.weight_info(None, 1),
     "CoreGraph.weight_info() takes from 0 to 1 positional arguments but 2 were given"),
    (lambda g: _core.build_graph(),
     "build_graph() missing 5 required positional arguments: "
     "'nodes', 'index', 'succ', 'directed', and 'weight_attrs'"),
    (lambda g: _core.build_graph([], {}, {}),
     "build_graph() missing 2 required positional arguments: 'directed' and 'weight_attrs'"),
    (lambda g: _core.build_graph([], {}, {}, False, [], False, 1),
     "build_graph() takes from 5 to 6 positional arguments but 7 were given"),
]


@pytest.mark.parametrize("call,message", BINDING_CASES)
def test_binding_texts(path3, call, message):
    with pytest.raises(TypeError) as info:
        call(path3)
    assert str(info.value) == message


def test_keyword_and_positional_alike(path3):
    assert path3.neighbors(v=1) == path3.neighbors(1) == [0, 2]
    assert path3.has_edge(v=1, u=0) is True


CONVERSION_CASES = [
    # (call, exception type, message or None, parameter named by the note)
    (lambda g: g.neighbors(-1), OverflowError, None, "v"),
    (lambda g: g.neighbors(2**64), OverflowError, None, "v"),
    (lambda g: g.neighbors(1.0), TypeError, None, "v"),
    (lambda g: g.neighbors("0"), TypeError, None, "v"),
    (lambda g: g.has_edge(0, None), TypeError, None, "v"),
    (lambda g: g.weight_info(5), TypeError, "'int' object is not an instance of 'str'", "attr"),
    (lambda g: _core.build_graph(None, {}, {}, False, []), TypeError,
     "'None' is not an instance of 'list'", "nodes"),
    (lambda g: _core.build_graph([], [], {}, False, []), TypeError,
     "'list' object is not an instance of 'dict'", "index"),
    (lambda g: _core.build_graph([], {}, {}, 1, []), TypeError,
     "'int' object is not an instance of 'bool'", "directed"),
    (lambda g: _core.build_graph([], {}, {}, False, [], None), TypeError,
     "'None' is not an instance of 'bool'", "multigraph"),
    (lambda g: _core.build_graph([], {}, {}, False, "ab"), TypeError, None, "weight_attrs"),
    (lambda g: _core.build_graph([], {}, {}, False, 5), TypeError,
     "'int' object is not an instance of 'Sequence'", "weight_attrs"),
    (lambda g: _core.build_graph([], {}, {}, False, [["w", 1]]), TypeError,
     "'list' object is not an instance of 'tuple'", "weight_attrs"),
    (lambda g: _core.build_graph([], {}, {}, False, [("w", 1, 2)]), ValueError,
     "expected tuple of length 2, but got tuple of length 3", "weight_attrs"),
]


@pytest.mark.parametrize("call,exc,message,param", CONVERSION_CASES)
def test_conversion_errors_carry_note(path3, call, exc, message, param):
    with pytest.raises(exc) as info:
        call(path3)
    if message is not None:
        assert str(info.value) == message
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_position_out_of_range(path3):
    with pytest.raises(IndexError, match="^node index out of range$"):
        path3.neighbors(3)
    with pytest.raises(IndexError, match="^node index out of range$"):
        path3.has_edge(0, 3)
    assert path3.neighbors(np.int64(1)) == [0, 2]


def test_flags_accept_numpy_bools():
    G = nx.DiGraph([(0, 1)])
    g = _core.build_graph(list(G), {0: 0, 1: 1}, G._adj, np.bool_(True), [])
    assert g.directed is True
    g = _core.build_graph(list(G), {0: 0, 1: 1}, G._adj, np.True_, [], np.False_)
    assert g.directed is True
    with pytest.raises(TypeError):
        _core.build_graph(list(G), {0: 0, 1: 1}, G._adj, 1, [])
