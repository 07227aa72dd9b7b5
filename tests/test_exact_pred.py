"""CoreGraph.load_exact_pred: the predecessor rows and columns it installs,
read back from the graph's serialized form and compared with NetworkX's own
G._pred; its checks in order; and the set-once cache under reentrant and
threaded calls."""

import math
import struct
import sys
import threading

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, shuffled_copy, small_corpus, with_weights
from graph_bytes import decode, native_stream, rows_of_csr


def to_bytes(g):
    return g.__reduce__()[1][0]


def exact_of(g):
    """(rows, {name: values}) of the installed exact order, or None."""
    exact = decode(to_bytes(g))["exact"]
    if exact is None:
        return None
    return rows_of_csr(exact["csr"]), {name.decode(): values for name, values in exact["columns"]}


def as_float(v):
    return math.nan if v is None else float(v)


def pred_value(G, u, p, name, default):
    """The value read for the slot of predecessor p in u's row."""
    d = G._pred[u][p]
    if not G.is_multigraph():
        return as_float(d.get(name, default))
    best = None
    for e in d.values():
        x = e.get(name, default)
        if best is None or x < best:
            best = x
    return as_float(best)


def bits(values):
    return struct.pack(f"<{len(values)}d", *values)


def directed_corpus():
    out = [(name, G) for name, G in small_corpus() if G.is_directed()]
    for s in range(2):
        M = nx.MultiDiGraph(shuffled_copy(nx.gnp_random_graph(14, 0.25, seed=70 + s, directed=True), seed=s))
        M.add_edges_from(list(M.edges())[::3])
        out.append((f"multidi{s}", M))
    return out


DIRECTED = directed_corpus()


@pytest.mark.parametrize("kind", ["float", "mixed", "none"])
@pytest.mark.parametrize("name,G", DIRECTED, ids=[n for n, _ in DIRECTED])
def test_exact_order_matches_networkx(name, G, kind):
    if kind == "none" and G.is_multigraph():
        kind = "missing"
    H = with_weights(G, kind, seed=len(G)) if G.number_of_edges() else G
    g, nodes, index = convert(H, weights=("weight",))
    before = [g.predecessors(i) for i in range(len(g))]
    assert not g.has_exact_pred() and exact_of(g) is None
    # A repeated name keeps the later entry; None defaults would be refused
    # among parallel edges.
    last = 0.5 if H.is_multigraph() else None
    attrs = [("weight", 1), ("unconverted", 2.5), ("weight", last)]
    assert g.load_exact_pred(nodes, index, H._pred, attrs, H.is_multigraph()) is None
    assert g.has_exact_pred()
    rows, columns = exact_of(g)
    assert rows == [[index[p] for p in H._pred[u]] for u in nodes]
    slots = [(u, p) for u in nodes for p in H._pred[u]]
    assert sorted(columns) == ["unconverted", "weight"]
    assert bits(columns["weight"]) == bits([pred_value(H, u, p, "weight", last) for u, p in slots])
    assert bits(columns["unconverted"]) == bits([pred_value(H, u, p, "unconverted", 2.5) for u, p in slots])
    # The graph's own rows and columns are untouched.
    assert [g.predecessors(i) for i in range(len(g))] == before
    assert g.attribute_names() == ["weight"]


def test_rows_follow_pred_not_sources():
    G = nx.DiGraph()
    G.add_nodes_from([0, 1, 2])
    G.add_edge(2, 0, w=5)
    G.add_edge(1, 0, w=7)
    g, nodes, index = convert(G, weights=("w",))
    g.load_exact_pred(nodes, index, G._pred, [("w", 1)])
    assert exact_of(g) == ([[2, 1], [], []], {"w": [5.0, 7.0]})
    assert g.predecessors(0) == [1, 2]


def test_undirected_and_loaded_graphs_return_at_once():
    class Boom:
        def __getitem__(self, key):
            raise AssertionError("pred was read")

    g, _, _ = convert(nx.path_graph(3))
    data = to_bytes(g)
    assert g.load_exact_pred([], {}, None, []) is None
    assert g.load_exact_pred([], {}, Boom(), [("w", 1)], True) is None
    assert to_bytes(g) == data
    G = nx.gnp_random_graph(8, 0.4, seed=1, directed=True)
    g, nodes, index = convert(G, weights=())
    g.load_exact_pred(nodes, index, G._pred, [])
    loaded = to_bytes(g)
    assert g.load_exact_pred([], {}, None, []) is None
    assert g.load_exact_pred(nodes, index, Boom(), [("w", 1)]) is None
    assert to_bytes(g) == loaded


def test_argument_conversion_comes_first():
    g, _, _ = convert(nx.path_graph(2))  # undirected: would return at once
    cases = [
        (dict(nodes=None), TypeError, "nodes"),
        (dict(nodes=(0, 1)), TypeError, "nodes"),
        (dict(index=[]), TypeError, "index"),
        (dict(weight_attrs="w"), TypeError, "weight_attrs"),
        (dict(weight_attrs=[["w", 1]]), TypeError, "weight_attrs"),
        (dict(weight_attrs=[("w", 1, 2)]), ValueError, "weight_attrs"),
        (dict(multigraph=None), TypeError, "multigraph"),
        (dict(multigraph=1), TypeError, "multigraph"),
    ]
    for bad, exc, param in cases:
        kwargs = dict(nodes=[0, 1], index={0: 0, 1: 1}, pred={}, weight_attrs=[]) | bad
        with pytest.raises(exc) as e:
            g.load_exact_pred(**kwargs)
        assert e.value.__notes__ == [f"while processing '{param}'"]
    with pytest.raises(ValueError, match="^expected tuple of length 2, but got tuple of length 3"):
        g.load_exact_pred([], {}, None, [("w", 1, 2)])
    with pytest.raises(TypeError, match=r"missing 4 required positional arguments"):
        g.load_exact_pred()


def test_checks_in_order_and_a_failure_leaves_the_cache_empty():
    class Boom:
        def __getitem__(self, key):
            raise AssertionError("pred was read")

    G = nx.DiGraph([(0, 1), (1, 2), (2, 0), (0, 2)])
    g, nodes, index = convert(G, weights=())
    with pytest.raises(ValueError, match="^node list does not match this graph$"):
        g.load_exact_pred(nodes + [3], index, Boom(), [])
    short = {u: dict(G._pred[u]) for u in G}
    del short[0][2]
    with pytest.raises(ValueError, match="^predecessors do not match this graph$"):
        g.load_exact_pred(nodes, index, short, [])
    assert not g.has_exact_pred() and exact_of(g) is None
    # Other edges with the same total count, or one edge moved to another
    # row: a graph no builder makes (its bytes would be refused).
    for other in ({0: {1: {}}, 1: {1: {}}, 2: {0: {}, 2: {}}}, {0: {2: {}, 1: {}}, 1: {}, 2: {0: {}, 1: {}}}):
        with pytest.raises(ValueError, match="^predecessors do not match this graph$"):
            g.load_exact_pred(nodes, index, other, [])
    assert not g.has_exact_pred()
    g.load_exact_pred(nodes, index, {0: {2: {}}, 1: {0: {}}, 2: {1: {}, 0: {}}}, [])
    assert exact_of(g) == ([[2], [0], [1, 0]], {})


def test_walker_errors_pass_through():
    G = nx.DiGraph()
    G.add_edge(0, 1, w=1)
    G.add_edge(1, 2, w=2)

    def fresh():
        return convert(G, weights=())

    def pred_with(u, p, data):
        pred = {v: dict(G._pred[v]) for v in G}
        pred[u][p] = data
        return pred

    cases = [
        (pred_with(1, 0, {"w": math.nan}), [("w", 1)], NotImplementedError, "NaN edge weights are not supported"),
        (pred_with(1, 0, {"w": "x"}), [("w", 1)], NotImplementedError, "unsupported edge weight type: str"),
        (pred_with(2, 1, {"w": 2**60}), [("w", 1)], NotImplementedError, "integer edge weight is too large"),
        ({0: {}, 1: {"zz": {}}, 2: {1: {}}}, [], ValueError, "adjacency refers to a node missing from G"),
        ({0: {}, 1: {0: {}}}, [], KeyError, "2"),
        # The name is converted after the walk, so a walk error comes first.
        ({0: {}, 1: {"zz": {}}, 2: {1: {}}}, [(5, 1)], ValueError, "adjacency refers to a node missing from G"),
        (G._pred, [(5, 1)], TypeError, "'int' object is not an instance of 'str'"),
    ]
    for pred, attrs, exc, message in cases:
        g, nodes, index = fresh()
        with pytest.raises(exc, match=message):
            g.load_exact_pred(nodes, index, pred, attrs)
        assert not g.has_exact_pred()
        g.load_exact_pred(nodes, index, G._pred, [("w", 1)])
        assert exact_of(g) == ([[], [0], [1]], {"w": [1.0, 2.0]})


def test_row_changed_during_walk_is_an_internal_failure():
    G = nx.DiGraph([(0, 2), (1, 2)])
    g, nodes, index = convert(G, weights=())
    pred = {0: {}, 1: {}, 2: {}}

    class Data:
        def get(self, name, default):
            pred[2]["new"] = {}
            return 1

    pred[2] = {0: Data(), 1: Data()}
    with pytest.raises(BaseException, match="dictionary changed size during iteration") as e:
        g.load_exact_pred(nodes, index, pred, [("w", 1)])
    assert not isinstance(e.value, Exception)
    assert not g.has_exact_pred()


def test_multigraph_minimum_per_attribute():
    M = nx.MultiDiGraph()
    M.add_edge(1, 0, a=3, b=1.5)
    M.add_edge(1, 0, a=2.0, b=0.5)
    M.add_edge(1, 0, a=2, b=9)
    M.add_edge(2, 0)
    g, nodes, index = convert(M, weights=())
    g.load_exact_pred(nodes, index, M._pred, [("a", 4), ("b", 7)], True)
    # Nodes are [1, 0, 2]; the row of node 0 lists 1 (three parallel edges) and 2.
    assert exact_of(g) == ([[], [0, 2], []], {"a": [2.0, 4.0], "b": [0.5, 7.0]})
    M.add_edge(2, 0, a=None)
    g, nodes, index = convert(M, weights=())
    with pytest.raises(NotImplementedError, match="^None weights among parallel edges$"):
        g.load_exact_pred(nodes, index, M._pred, [("a", 4)], True)


def test_native_directed_graph_is_not_exempt():
    g = _core._core_graph_from_bytes(native_stream(3, True, [(0, 2), (1, 2)]))
    assert g.has_exact_pred() and exact_of(g) is None
    g.load_exact_pred([0, 1, 2], {0: 0, 1: 1, 2: 2}, {0: {}, 1: {}, 2: {1: {}, 0: {}}}, [])
    assert exact_of(g) == ([[], [], [1, 0]], {})
    assert g.predecessors(2) == [0, 1]
    if hasattr(_core, "build_native"):
        g, nodes, index = _core.build_native([(0, 2, 1.5), (1, 2, 2)], [0, 1, 2], True, "w")
        assert g.has_exact_pred() and exact_of(g) is None
        g.load_exact_pred(nodes, index, {0: {}, 1: {}, 2: {1: {"w": 3}, 0: {}}}, [("w", 1)])
        assert exact_of(g) == ([[], [], [1, 0]], {"w": [3.0, 1.0]})
        assert g.predecessors(2) == [0, 1]


class Rows:
    """G._pred seen through Python code: rows are objects with items(), so the
    walker takes its generic path and the interpreter can switch threads."""

    def __init__(self, pred, reverse=False, on_first=None):
        self.pred, self.reverse, self.on_first = pred, reverse, on_first

    def __getitem__(self, node):
        if self.on_first:
            hook, self.on_first = self.on_first, None
            hook()
        items = list(self.pred[node].items())
        return Row(items[::-1] if self.reverse else items)


class Row:
    def __init__(self, items):
        self._items = items

    def items(self):
        return iter(self._items)


def reversed_rows(G, nodes, index):
    return [[index[p] for p in reversed(G._pred[u])] for u in nodes]


def test_first_offer_wins_when_a_callback_loads_first():
    G = with_weights(nx.gnp_random_graph(12, 0.3, seed=4, directed=True), "float")
    g, nodes, index = convert(G)
    attrs = [("weight", 1)]
    inner = lambda: g.load_exact_pred(nodes, index, G._pred, attrs)
    assert g.load_exact_pred(nodes, index, Rows(G._pred, reverse=True, on_first=inner), attrs) is None
    rows, _ = exact_of(g)
    assert rows == [[index[p] for p in G._pred[u]] for u in nodes]
    assert rows != reversed_rows(G, nodes, index)


def test_threads_racing_to_load():
    G = with_weights(nx.gnp_random_graph(40, 0.15, seed=8, directed=True), "float")
    g, nodes, index = convert(G)
    offered = {
        False: [[index[p] for p in G._pred[u]] for u in nodes],
        True: reversed_rows(G, nodes, index),
    }
    seen, errors = [], []
    start = threading.Barrier(6)

    def loader(reverse):
        try:
            start.wait()
            g.load_exact_pred(nodes, index, Rows(G._pred, reverse=reverse), [("weight", 1)])
        except BaseException as e:
            errors.append(e)

    def reader():
        start.wait()
        for _ in range(30):
            exact = exact_of(g)
            seen.append(None if exact is None else exact[0])
            if exact is not None and not g.has_exact_pred():
                errors.append("exact order seen but has_exact_pred() is False")

    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        threads = [threading.Thread(target=loader, args=(i % 2 == 1,)) for i in range(4)]
        threads += [threading.Thread(target=reader) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(old)
    assert errors == []
    final = exact_of(g)[0]
    assert final in offered.values()
    assert all(rows is None or rows == final for rows in seen)


def test_no_leaks_on_error_paths():
    G = nx.DiGraph([(0, 1), (1, 2)])
    name, default = "w" + str(id(G)), 1.5 + id(G) % 7  # objects of their own
    short = {0: {}, 1: {0: {}}, 2: {}}
    bad = {0: {}, 1: {0: {name: math.nan}}, 2: {1: {}}}
    refs = sys.getrefcount(name), sys.getrefcount(default), sys.getrefcount(short), sys.getrefcount(bad)
    for _ in range(50):
        g, nodes, index = convert(G, weights=())
        with pytest.raises(ValueError):
            g.load_exact_pred(nodes, index, short, [(name, default)])
        with pytest.raises(NotImplementedError):
            g.load_exact_pred(nodes, index, bad, [(name, 1), (name, default)])
        g.load_exact_pred(nodes, index, G._pred, [(name, 2), (name, 3)])
    assert (sys.getrefcount(name), sys.getrefcount(default), sys.getrefcount(short), sys.getrefcount(bad)) == refs
