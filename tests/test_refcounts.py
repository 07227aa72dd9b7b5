"""Reference counts: the builders leave every object they read (node lists,
index dicts, adjacency rows, attribute dicts and values, edge tuples,
bytes) with the count it had, on success and on each error path, and every
result is held by its caller alone.

The methods' own arguments go through the same check in test_bad_input
(every refused value, and every accepted form of a valid one).
"""

import math
import struct

import networkx as nx
import numpy as np
import pytest

from tamsel import _core
from calls import ENTRIES, Fixture, registered, target, valid_args, POSITION, POSITIONS
from refcount import Failing, Idx, Real, assert_owned_once, checked_call, fresh, fresh_int

REGISTERED = registered()


def test_the_checks_see_kept_and_released_references():
    import ctypes
    kept = []
    value = [float("1.25") + 1]
    with pytest.raises(AssertionError, match="reference counts changed"):
        checked_call(lambda: kept.append(value[0]), value)
    ctypes.pythonapi.Py_IncRef(ctypes.py_object(value[0]))
    with pytest.raises(AssertionError, match="reference counts changed"):
        checked_call(lambda: ctypes.pythonapi.Py_DecRef(ctypes.py_object(value[0])), value)
    with pytest.raises(AssertionError, match="extra references"):
        assert_owned_once(lambda: kept or kept.append([value[0] + 1]) or kept[0])


def string_graph(directed=False, multigraph=False):
    """A graph whose nodes, attribute names and values are objects of their own."""
    cls = {(False, False): nx.Graph, (True, False): nx.DiGraph,
           (False, True): nx.MultiGraph, (True, True): nx.MultiDiGraph}[directed, multigraph]
    G = cls()
    names = [fresh(f"node{i}") for i in range(8)]
    G.add_nodes_from(names)
    for k, (u, v) in enumerate([(0, 1), (1, 2), (2, 3), (3, 0), (4, 5), (5, 5), (6, 1), (2, 6)]):
        G.add_edge(names[u], names[v], w=float(k) + 0.5, c=fresh_int(1000 + k), b=(k % 2 == 0))
    if multigraph:
        G.add_edge(names[0], names[1], w=0.25, c=fresh_int(999), b=True)
    return G


def attrs():
    return [(fresh("w"), float("1.5")), (fresh("c"), fresh_int(777)), (fresh("b"), None)]


def build_args(G, weight_attrs=None):
    nodes = list(G)
    index = {v: i for i, v in enumerate(nodes)}
    return [nodes, index, G._adj, G.is_directed(), weight_attrs if weight_attrs is not None else attrs(),
            G.is_multigraph()]


def set_value(G, value, attr="w"):
    """G with the first edge's attribute set to `value` (both directions)."""
    u, v = next(iter(G.edges()))
    if G.is_multigraph():
        G[u][v][0][attr] = value
    else:
        G[u][v][attr] = value
    return G


class Row:
    """A non-dict adjacency row read through items()."""

    def __init__(self, items, fail=False):
        self._items, self._fail = items, fail

    def items(self):
        if self._fail:
            raise LookupError("items failed")
        return list(self._items)


class Data:
    """A non-dict attribute mapping read through get()."""

    def __init__(self, value, fail=False):
        self._value, self._fail = value, fail

    def get(self, key, default):
        if self._fail:
            raise LookupError("get failed")
        return self._value


class RefusesIndexLookup:
    def __getattribute__(self, name):
        if name == "__index__":
            raise RuntimeError("no lookup")
        return object.__getattribute__(self, name)


class BadDtype:
    dtype = "x"

    def __float__(self):
        raise ArithmeticError("no float")


def non_dict_rows():
    G = string_graph()
    nodes = list(G)
    adj = {u: Row([(v, Data(float("2.5"))) for v in G._adj[u]]) for u in nodes}
    return [nodes, {v: i for i, v in enumerate(nodes)}, adj, False, attrs(), False]


def equal_not_identical():
    G = string_graph()
    nodes = list(G)
    # Neighbour keys equal to their nodes but other objects: found through index.
    adj = {u: {fresh(v): d for v, d in G._adj[u].items()} for u in nodes}
    return [nodes, {v: i for i, v in enumerate(nodes)}, adj, False, attrs(), False]


def identity_nodes():
    G = nx.DiGraph()
    G.add_nodes_from(range(5))
    for k, (u, v) in enumerate([(0, 1), (1, 2), (2, 0), (3, 4)]):
        G.add_edge(u, v, w=Idx(fresh_int(300 + k)), c=np.float64(k + 0.5), b=np.int64(k))
    return build_args(G)


def changed_row():
    nodes = [fresh("a"), fresh("b"), fresh("c")]

    class Meddler:
        def __hash__(self):
            return hash("b")

        def __eq__(self, other):
            row["zz"] = {}
            return other == "b"

    row = {Meddler(): {}, nodes[0]: {}}
    adj = {nodes[0]: row, nodes[1]: {}, nodes[2]: {}}
    return [nodes, {v: i for i, v in enumerate(nodes)}, adj, False, attrs(), False]


def without_last_row(args):
    args[2] = dict(list(args[2].items())[:-1])
    return args


def with_index(value):
    args = equal_not_identical()
    args[1][args[0][1]] = value
    return args


def multi_no_keys():
    G = string_graph(multigraph=True)
    args = build_args(G)
    u, v = next(iter(G.edges()))
    args[2] = {x: dict(row) for x, row in G._adj.items()}
    args[2][u][v] = {}
    return args


def multi_values_fail():
    G = string_graph(multigraph=True)
    args = build_args(G)
    u, v = next(iter(G.edges()))
    args[2] = {x: dict(row) for x, row in G._adj.items()}

    class Keys(dict):
        def values(self):
            raise LookupError("values failed")

    args[2][u][v] = Keys(G._adj[u][v])
    return args


BUILD_GRAPH_CASES = [
    # (name, make args, exception type or None for success)
    ("undirected", lambda: build_args(string_graph()), None),
    ("directed", lambda: build_args(string_graph(directed=True)), None),
    ("multigraph", lambda: build_args(string_graph(directed=True, multigraph=True)), None),
    ("identity-nodes", identity_nodes, None),
    ("non-dict-rows", non_dict_rows, None),
    ("equal-not-identical", equal_not_identical, None),
    ("no-attributes", lambda: build_args(string_graph(), []), None),
    ("succ-lacks-a-node", lambda: without_last_row(build_args(string_graph())), KeyError),
    ("neighbour-not-in-index", lambda: [[fresh("a")], {}, {"a": {fresh("q"): {}}}, False, attrs(), False],
     ValueError),
    ("index-not-int", lambda: with_index(fresh("1")), TypeError),
    ("index-negative", lambda: with_index(fresh_int(-10)), OverflowError),
    ("index-too-large", lambda: with_index(fresh_int(2**32)), OverflowError),
    ("index-beyond-n", lambda: with_index(fresh_int(1000)), ValueError),
    ("nan", lambda: build_args(set_value(string_graph(), float("nan"))), NotImplementedError),
    ("int-too-large", lambda: build_args(set_value(string_graph(), fresh_int(2**70))), NotImplementedError),
    ("str-value", lambda: build_args(set_value(string_graph(), fresh("heavy"))), NotImplementedError),
    ("index-raises", lambda: build_args(set_value(string_graph(), Failing())), NotImplementedError),
    ("attribute-lookup-raises", lambda: build_args(set_value(string_graph(), RefusesIndexLookup())), RuntimeError),
    ("dtype-without-float", lambda: build_args(set_value(string_graph(), BadDtype())), NotImplementedError),
    ("none-among-parallel", lambda: build_args(set_value(string_graph(multigraph=True), None)), NotImplementedError),
    ("edge-without-keys", multi_no_keys, NotImplementedError),
    ("values-raises", multi_values_fail, LookupError),
    ("row-items-raise", lambda: [[fresh("a")], {}, {"a": Row([], fail=True)}, False, attrs(), False], LookupError),
    ("row-item-not-tuple", lambda: [[fresh("a")], {}, {"a": Row([[fresh("a"), {}]])}, False, attrs(), False],
     TypeError),
    ("row-item-length", lambda: [[fresh("a")], {}, {"a": Row([(fresh("a"),)])}, False, attrs(), False], ValueError),
    ("get-raises", lambda: [[fresh("a")], {"a": 0}, {"a": Row([("a", Data(1, fail=True))])}, False, attrs(), False],
     LookupError),
    ("name-not-str", lambda: build_args(string_graph(), [(fresh_int(5000), float("1.5"))]), TypeError),
    ("row-changed", changed_row, BaseException),
]


@pytest.mark.parametrize("name,make,exc", BUILD_GRAPH_CASES, ids=[c[0] for c in BUILD_GRAPH_CASES])
def test_build_graph(name, make, exc):
    args = make()
    outcome = checked_call(lambda: _core.build_graph(*args), args)
    if exc is None:
        assert not outcome.raised, outcome
        assert_owned_once(lambda: _core.build_graph(*args), args)
    else:
        assert outcome.raised and issubclass(outcome.exc_type, exc), outcome


def pred_args(G, weight_attrs=None):
    args = build_args(G, weight_attrs)
    return [args[0], args[1], G._pred, args[4], args[5]]


LOAD_CASES = [
    ("directed", lambda G: pred_args(G), None),
    ("multigraph", lambda G: pred_args(string_graph(directed=True, multigraph=True)), None),
    ("node-list-length", lambda G: [list(G)[:-1], *pred_args(G)[1:]], ValueError),
    ("predecessor-count", lambda G: [*pred_args(G)[:2], {u: {} for u in G}, *pred_args(G)[3:]], ValueError),
    ("pred-none", lambda G: [*pred_args(G)[:2], None, *pred_args(G)[3:]], TypeError),
    ("nan", lambda G: pred_args(set_value(G.copy(), float("nan"))), NotImplementedError),
    ("name-not-str", lambda G: pred_args(G, [(fresh_int(5000), 1.5)]), TypeError),
]


@pytest.mark.parametrize("name,make,exc", LOAD_CASES, ids=[c[0] for c in LOAD_CASES])
def test_load_exact_pred(name, make, exc):
    G = string_graph(directed=True, multigraph=name == "multigraph")
    g = _core.build_graph(*build_args(G))
    args = make(G)
    outcome = checked_call(lambda: g.load_exact_pred(*args), args)
    if exc is None:
        assert not outcome.raised and g.has_exact_pred(), outcome
    else:
        assert outcome.raised and issubclass(outcome.exc_type, exc), outcome
        assert not g.has_exact_pred()


def native_edges():
    a, b, c, d = (fresh(x) for x in ("alpha", "beta", "gamma", "delta"))
    return [(a, b), (b, c, float("2.5")), [c, d], (d, a, {fresh("w"): fresh_int(4000), fresh("x"): None}),
            (a, c, {fresh("w"): Idx(fresh_int(300)), fresh("y"): np.float32(0.5), fresh("z"): True}),
            (b, a, float("1.5")), (c, c, None)]


def attr_dict_changes():
    d = {}

    class Grows:
        def __index__(self):
            d[fresh("later")] = 1.0
            return 3

    d[fresh("w")] = Grows()
    return [[(fresh("a"), fresh("b"), d)], None, False, fresh("weight")]


def failing_iter():
    yield (fresh("a"), fresh("b"))
    raise LookupError("iteration failed")


NATIVE_CASES = [
    ("edges", lambda: [native_edges(), None, False, fresh("weight")], None),
    ("directed-with-nodes", lambda: [native_edges(), [fresh("omega"), fresh("alpha")], True, fresh("weight")], None),
    ("generator", lambda: [iter(native_edges()), iter([fresh("omega")]), True, fresh("weight")], None),
    ("tuple-length", lambda: [[(fresh("a"), fresh("b"), 1.5, 2.5)], None, False, fresh("weight")], ValueError),
    ("none-node", lambda: [[(None, fresh("b"))], None, False, fresh("weight")], ValueError),
    ("unhashable-node", lambda: [[([fresh("a")], fresh("b"))], None, False, fresh("weight")], TypeError),
    ("edge-not-iterable", lambda: [[fresh_int(5000)], None, False, fresh("weight")], TypeError),
    ("key-not-str", lambda: [[(fresh("a"), fresh("b"), {fresh_int(5000): 1.5})], None, False, fresh("w")],
     TypeError),
    ("str-value", lambda: [[(fresh("a"), fresh("b"), {fresh("w"): fresh("x")})], None, False, fresh("w")],
     TypeError),
    ("nan", lambda: [[(fresh("a"), fresh("b"), float("nan"))], None, False, fresh("w")], ValueError),
    ("int-too-large", lambda: [[(fresh("a"), fresh("b"), fresh_int(2**70))], None, False, fresh("w")], ValueError),
    ("float-raises", lambda: [[(fresh("a"), fresh("b"), BadDtype())], None, False, fresh("w")], ArithmeticError),
    ("nodes-iteration-fails", lambda: [[], failing_iter(), False, fresh("w")], LookupError),
    ("edges-iteration-fails", lambda: [failing_iter(), None, False, fresh("w")], LookupError),
    ("attribute-dict-changes", attr_dict_changes, BaseException),
]


@pytest.mark.parametrize("name,make,exc", NATIVE_CASES, ids=[c[0] for c in NATIVE_CASES])
def test_build_native(name, make, exc):
    args = make()
    outcome = checked_call(lambda: _core.build_native(*args), args)
    if exc is None:
        assert not outcome.raised, outcome
        args = make()
        # The node list and dict hand back the caller's node objects.
        assert_owned_once(lambda: _core.build_native(*args), args)
    else:
        assert outcome.raised and issubclass(outcome.exc_type, exc), outcome


def packed(values, code):
    return struct.pack(f"<{len(values)}{code}", *values)


ARRAY_CASES = [
    ("weighted", [packed([0, 1, 2], "q"), packed([1, 2, 0], "q"), packed([1.0, 2.5, 3.0], "d"), None, True,
                  fresh("weight")], None),
    ("num-nodes", [packed([0, 1], "q"), packed([1, 1], "q"), None, fresh_int(300), False, fresh("weight")], None),
    ("lengths-differ", [packed([0, 1], "q"), packed([1], "q"), None, None, False, fresh("w")], ValueError),
    ("weights-count", [packed([0], "q"), packed([1], "q"), b"", None, False, fresh("w")], ValueError),
    ("negative", [packed([0, -1], "q"), packed([1, 1], "q"), None, None, False, fresh("w")], ValueError),
    ("num-nodes-small", [packed([0, 400], "q"), packed([1, 1], "q"), None, fresh_int(300), False, fresh("w")],
     ValueError),
    ("too-many-nodes", [packed([0], "q"), packed([1], "q"), None, fresh_int(2**63), False, fresh("w")], ValueError),
    ("nan", [packed([0], "q"), packed([1], "q"), packed([math.nan], "d"), None, False, fresh("w")], ValueError),
]


@pytest.mark.parametrize("name,args,exc", ARRAY_CASES, ids=[c[0] for c in ARRAY_CASES])
def test_build_native_arrays(name, args, exc):
    args = [bytes(bytearray(a)) if isinstance(a, bytes) else a for a in args]
    outcome = checked_call(lambda: _core.build_native_arrays(*args), args)
    if exc is None:
        assert not outcome.raised, outcome
    else:
        assert outcome.raised and issubclass(outcome.exc_type, exc), outcome


@pytest.mark.parametrize("cut", [0, 1, 13, None])
def test_graph_from_bytes(cut):
    G = string_graph(directed=True)
    g = _core.build_graph(*build_args(G))
    g.load_exact_pred(*pred_args(G))
    data = g.__reduce__()[1][0]
    data = bytes(bytearray(data[:cut] if cut is not None else data))
    outcome = checked_call(lambda: _core._core_graph_from_bytes(data), data)
    assert outcome.raised == (cut is not None), outcome
    if cut is None:
        assert_owned_once(lambda: g.__reduce__())


@pytest.mark.parametrize("values,exc", [
    ([float("0.5"), Real(2.25), Idx(fresh_int(300)), fresh_int(10**6), np.float64(0.125)], None),
    ([float("0.5"), None], TypeError),
    ([float("0.5"), Failing()], ArithmeticError),
    ([float("0.5"), fresh("x")], TypeError),
    ([fresh_int(10**400)], OverflowError),
])
def test_py_sum(values, exc):
    outcome = checked_call(lambda: _core._py_sum(values, True), values)
    if exc is None:
        assert not outcome.raised, outcome
    else:
        assert outcome.raised and issubclass(outcome.exc_type, exc), outcome
        assert outcome.notes == ["while processing 'values'"]


LIVE = [e for e in ENTRIES if e.qualname in REGISTERED]


@pytest.mark.parametrize("entry", LIVE, ids=repr)
def test_results_are_held_by_the_caller_alone(entry):
    f = Fixture(entry.graph)
    fn, args = target(entry, f), valid_args(entry, f)
    assert_owned_once(lambda: fn(*args), args)


POSITIONAL = [e for e in LIVE if any(p.kind in (POSITION, POSITIONS) or p.kind.name.endswith("positions")
                                     for p in e.params)]


@pytest.mark.parametrize("entry", POSITIONAL, ids=repr)
def test_plain_positions_beyond_the_small_ints(entry):
    f = Fixture("big")
    # Backward walks (reverse searches, bidirectional searches) need the exact order.
    f.g.load_exact_pred(f.nodes, f.index, f.G._pred, [("weight", 1)])
    fn, args = target(entry, f), valid_args(entry, f)
    for i, p in enumerate(entry.params):
        if p.kind is POSITION:
            args[i] = fresh_int(257 + i)
        elif p.kind.name == "distinct_positions":
            args[i] = [fresh_int(x) for x in (299, 257, 260)]
        elif p.kind.name.endswith("positions"):
            args[i] = [fresh_int(x) for x in (299, 257, 299, 260)]
    outcome = checked_call(lambda: fn(*args), args)
    if entry.name == "label_propagation":
        # Visiting four nodes leaves the big graph's labels unsettled; the
        # refusal comes after the positions were read, which is what counts here.
        assert outcome.raised and outcome.exc_type is ValueError, outcome
        return
    assert not outcome.raised, outcome
    assert_owned_once(lambda: fn(*args), args)


class HypotResult:
    """A hypot stand-in returning one object of its own on every call (or
    raising one exception object), so that a reference the method keeps or
    drops once too often shows on that object."""

    def __init__(self, result=None, exc=None):
        self.result, self.exc = result, exc

    def __call__(self, *args):
        if self.exc is not None:
            raise self.exc
        return self.result if self.result is not None else float(sum(abs(a) for a in args) + 1.0)


HYPOT_CASES = [
    # (name, hypot, exception type or None, max_iter)
    ("float", lambda: HypotResult(float("2.5") + 0.25), None, 30),
    ("float-like", lambda: HypotResult(Real(float("3.5"))), None, 30),
    ("fresh-results", lambda: HypotResult(), None, 30),
    ("math.hypot", lambda: math.hypot, None, 30),
    ("zero", lambda: HypotResult(float("0.0") - 0.0), None, 5),
    ("raises", lambda: HypotResult(exc=ValueError(fresh("hypot failed"))), ValueError, 30),
    ("not-a-number", lambda: HypotResult(fresh("1.5")), TypeError, 30),
    ("float-fails", lambda: HypotResult(Failing()), ArithmeticError, 30),
    ("not-callable", lambda: fresh("not callable"), TypeError, 30),
    ("never-called", lambda: fresh("not callable"), None, 0),
]


@pytest.mark.parametrize("name,make,exc,max_iter", HYPOT_CASES, ids=[c[0] for c in HYPOT_CASES])
def test_eigenvector_hypot(name, make, exc, max_iter):
    f = Fixture("un")
    n = len(f.g)
    hypot = make()
    order = list(range(n))
    x0 = [float(str(1 / n)) for _ in range(n)]
    inputs = [hypot, x0, getattr(hypot, "result", None), getattr(hypot, "exc", None)]
    outcome = checked_call(lambda: f.g.eigenvector(order, x0, "weight", max_iter, 1e-6, hypot, False), inputs)
    if exc is None:
        assert not outcome.raised, outcome
    else:
        assert outcome.exc_type is exc and outcome.notes is None, outcome
    if name == "raises":
        assert outcome.message == "hypot failed"
