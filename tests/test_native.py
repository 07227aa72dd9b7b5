"""Native construction: build_native from Python edges and build_native_arrays
from raw little-endian arrays. The core is differential: the same edge list
through NetworkX (whose add_edge merges a repeated edge's attributes name by
name, as the native builders do) and through the native builder, compared
row by row in NetworkX order."""

import math
import pickle
import random
import struct

import networkx as nx
import numpy as np
import pytest

from tamsel import _core

KIND_ABSENT, KIND_INT, KIND_FLOAT, KIND_NONE, KIND_BOOL = range(5)


def native(edges, nodes=None, directed=False, weight="weight"):
    return _core.build_native(edges, nodes, directed, weight)


def packed(fmt, values):
    return struct.pack(f"<{len(values)}{fmt}", *values)


def arrays(src, dst, weights=None, num_nodes=None, directed=False, weight="weight"):
    w = None if weights is None else packed("d", weights)
    return _core.build_native_arrays(packed("q", src), packed("q", dst), w, num_nodes, directed, weight)


def bits(values):
    return [struct.pack("<d", x) for x in values]


def assert_same_native(a, b):
    """Equal native edge lists, float values compared by their bits (NaN)."""
    (sa, da, attrs_a), (sb, db, attrs_b) = a.native_edges(), b.native_edges()
    assert (sa, da) == (sb, db)
    assert [(n, bits(v), k) for n, v, k in attrs_a] == [(n, bits(v), k) for n, v, k in attrs_b]


def assert_same_rows(a, b):
    assert len(a) == len(b) and a.directed == b.directed
    for v in range(len(a)):
        assert a.neighbors(v) == b.neighbors(v)
        assert a.predecessors(v) == b.predecessors(v)
    assert a.edges_in_order() == b.edges_in_order()
    assert a.degrees() == b.degrees()
    assert a.attribute_names() == b.attribute_names()
    for name in a.attribute_names():
        assert a.weight_info(name) == b.weight_info(name)
        assert a.weight_mixed(name) == b.weight_mixed(name)


# ---------------------------------------------------------------- differential

NODE_POOLS = {
    "ints": list(range(12)),
    "mixed": [0, 1, 2, "a", "b", (1, 2), 3.5, "c", 7, frozenset({1})],
}
VALUES = [1, 2, 7, 0.5, 2.25, 0.0, None, True, False, math.inf]


def random_edges(rng, pool, count, names=("w", "x")):
    """Edge tuples of every shape, with repeats in both orientations and
    self-loops; dict values drawn from every kind, some names left out."""
    edges = []
    for _ in range(count):
        u, v = rng.choice(pool), rng.choice(pool)
        shape = rng.random()
        if shape < 0.2:
            edges.append((u, v))
        elif shape < 0.4:
            edges.append([u, v, rng.choice(VALUES)])
        else:
            edges.append((u, v, {n: rng.choice(VALUES) for n in names if rng.random() < 0.7}))
    return edges


def nx_graph(edges, nodes, directed, weight="weight"):
    G = nx.DiGraph() if directed else nx.Graph()
    if nodes is not None:
        G.add_nodes_from(nodes)
    for e in edges:
        u, v, *rest = e
        if not rest:
            G.add_edge(u, v)
        elif isinstance(rest[0], dict):
            G.add_edge(u, v, **rest[0])
        else:
            G.add_edge(u, v, **{weight: rest[0]})
    return G


def kind_of(value):
    if value is None:
        return KIND_NONE
    if type(value) is bool:
        return KIND_BOOL
    return KIND_INT if isinstance(value, int) else KIND_FLOAT


def nx_dijkstra(G, s, weight):
    # NetworkX's weight function skips an edge whose value is None and
    # gives 1 to one without the attribute, as the native slot columns do.
    d = nx.single_source_dijkstra_path_length(G, s, weight=weight)
    return list(d), [float(x) for x in d.values()]


@pytest.mark.parametrize("pool", NODE_POOLS)
@pytest.mark.parametrize("directed", [False, True])
@pytest.mark.parametrize("seed", range(4))
def test_matches_networkx(pool, directed, seed):
    rng = random.Random(seed)
    edges = random_edges(rng, NODE_POOLS[pool], 40)
    given = rng.sample(NODE_POOLS[pool], 3) + ["isolated"] if seed % 2 else None
    g, nodes, index = native(edges, given, directed)
    G = nx_graph(edges, given, directed)

    assert nodes == list(G) and index == {v: i for i, v in enumerate(nodes)}
    assert g.is_native() and g.has_exact_pred() and g.directed is directed
    pos = index.__getitem__
    for v in G:
        assert g.neighbors(pos(v)) == [pos(t) for t in G._adj[v]]
        pred = G._pred[v] if directed else G._adj[v]
        assert g.predecessors(pos(v)) == [pos(t) for t in pred]
    assert g.degrees() == [G.degree(v) for v in G]
    assert g.number_of_edges() == G.number_of_edges()
    us, vs, ids = g.edges_in_order()
    assert [(nodes[u], nodes[v]) for u, v in zip(us, vs)] == list(G.edges)

    # Edge ids follow first insertion; each id's stored values are the
    # merged attributes of NetworkX's edge.
    src, dst, attrs = g.native_edges()
    assert sorted(ids) == list(range(len(src)))
    for u, v, e in zip(us, vs, ids):
        if directed:
            assert (src[e], dst[e]) == (u, v)
        else:
            assert {src[e], dst[e]} == {u, v}
    names = [name for name, _, _ in attrs]
    assert set(names) == {k for _, _, d in G.edges(data=True) for k in d}
    assert g.attribute_names() == sorted(names)
    for name, values, kinds in attrs:
        for e, (u, v) in enumerate(zip(src, dst)):
            data = G.edges[nodes[u], nodes[v]]
            if name not in data:
                assert (kinds[e], values[e]) == (KIND_ABSENT, 0.0)
                continue
            x = data[name]
            assert kinds[e] == kind_of(x)
            assert bits([values[e]]) == bits([math.nan if x is None else float(x)])
        present = [data.get(name, 1) for _, _, data in G.edges(data=True)]
        assert g.weight_info(name) == (not any(type(x) is float for x in present),
                                       any(x is None for x in present))
    # The slot columns: distances agree with NetworkX, hidden edges skipped,
    # an absent value costing 1.
    for name in names:
        for s in range(0, len(nodes), 3):
            order, dist = g.dijkstra_lengths(s, name)
            ref_order, ref_dist = nx_dijkstra(G, nodes[s], name)
            assert [nodes[i] for i in order] == ref_order and dist == ref_dist


@pytest.mark.parametrize("directed", [False, True])
@pytest.mark.parametrize("seed", range(3))
def test_edge_lists_and_arrays_build_the_same_graph(directed, seed):
    rng = random.Random(seed)
    n = 30
    pairs = [(rng.randrange(n), rng.randrange(n)) for _ in range(120)]
    pairs += [(v, u) for u, v in pairs[:20]] + [(3, 3), (3, 3)]
    weights = [rng.choice([0.5, 0.0, 3.0, math.inf, 1.0, 7.25]) for _ in pairs]
    from_edges, nodes, _ = native([(u, v, w) for (u, v), w in zip(pairs, weights)], range(n), directed, "cost")
    from_arrays = arrays([u for u, _ in pairs], [v for _, v in pairs], weights, n, directed, "cost")
    assert nodes == list(range(n))
    assert_same_native(from_edges, from_arrays)
    assert_same_rows(from_edges, from_arrays)
    for s in range(0, n, 7):
        assert from_edges.dijkstra_lengths(s, "cost") == from_arrays.dijkstra_lengths(s, "cost")
    # Without weights neither graph has a column.
    bare_edges, _, _ = native(pairs, range(n), directed)
    bare_arrays = arrays([u for u, _ in pairs], [v for _, v in pairs], None, n, directed)
    assert_same_native(bare_edges, bare_arrays)
    assert_same_rows(bare_edges, bare_arrays)
    assert bare_arrays.native_edges()[2] == [] and bare_arrays.attribute_names() == []


def test_native_edges_round_trip():
    edges = [(0, 1, {"a": 1, "b": None}), (1, 2, {"b": 2.5}), (2, 0, True), (1, 0, {"a": 4})]
    for directed in (False, True):
        g, _, _ = native(edges, None, directed)
        src, dst, attrs = g.native_edges()
        # Feeding the stored edges back gives the same graph.
        again, _, _ = native([(u, v, {name: None if kinds[e] == KIND_NONE else
                                      (bool(values[e]) if kinds[e] == KIND_BOOL else
                                       int(values[e]) if kinds[e] == KIND_INT else values[e])
                                      for name, values, kinds in attrs if kinds[e] != KIND_ABSENT})
                              for e, (u, v) in enumerate(zip(src, dst))], range(len(g)), directed)
        assert_same_native(g, again)
        assert_same_rows(g, again)
        # So does pickling, which keeps the native edges.
        copy = pickle.loads(pickle.dumps(g))
        assert copy.is_native()
        assert_same_native(g, copy)
        assert_same_rows(g, copy)


# ---------------------------------------------------------------- build_native cases

def test_empty_graph():
    g, nodes, index = native([], None, False, "weight")
    assert (len(g), nodes, index) == (0, [], {})
    assert g.is_native() and g.native_edges() == ([], [], [])
    assert g.edges_in_order() == ([], [], [])


def test_node_numbering():
    g, nodes, index = native([("a", 5)], [3, "a"])
    assert nodes == [3, "a", 5] and index == {3: 0, "a": 1, 5: 2}
    assert g.native_edges() == ([1], [2], [])
    # Dict-key identity: 1, 1.0 and True are one node, first form kept; a
    # node given twice keeps its first position.
    g, nodes, index = native([(1.0, True), (True, 2)], [2, 1, 2])
    assert nodes == [2, 1] and type(nodes[1]) is int
    assert g.native_edges()[:2] == ([1, 1], [1, 0])
    # Iterables other than lists and tuples; a str edge is its characters.
    g, nodes, _ = native(iter(["ab", iter("bc")]), (x for x in "z"))
    assert nodes == ["z", "a", "b", "c"] and g.native_edges()[:2] == ([1, 2], [2, 3])


def test_repeated_edges_collapse():
    edges = [(1, 2, {"w": 1}), (2, 1, {"w": 2.5})]
    g, _, _ = native(edges)
    assert g.native_edges() == ([0], [1], [("w", [2.5], bytes([KIND_FLOAT]))])
    assert g.number_of_edges() == 1 and g.neighbors(0) == [1] and g.neighbors(1) == [0]
    g, _, _ = native(edges, directed=True)
    assert g.native_edges() == ([0, 1], [1, 0], [("w", [1.0, 2.5], bytes([KIND_INT, KIND_FLOAT]))])
    # Names a repeat does not mention keep their values.
    g, _, _ = native([(0, 1, {"a": 1, "b": 2}), (1, 0, {"b": 3.5})])
    assert g.native_edges()[2] == [("a", [1.0], bytes([KIND_INT])), ("b", [3.5], bytes([KIND_FLOAT]))]


def test_columns_are_back_filled_and_flagged_per_edge():
    g, _, _ = native([(0, 1, {"a": 1}), (1, 2, {"b": 2})])
    assert g.native_edges()[2] == [("a", [1.0, 0.0], bytes([KIND_INT, KIND_ABSENT])),
                                   ("b", [0.0, 2.0], bytes([KIND_ABSENT, KIND_INT]))]
    assert g.weight_info("a") == (True, False) and g.weight_mixed("a") is False
    # The absent value weighs 1.0 in the slot column.
    assert g.dijkstra_lengths(0, "a") == ([0, 1, 2], [0.0, 1.0, 2.0])
    # Float and absent: mixed, since absent counts as an int.
    g, _, _ = native([(0, 1, {"a": 1.5}), (1, 2)])
    assert g.weight_info("a") == (False, False) and g.weight_mixed("a") is True


@pytest.mark.parametrize("value,stored,kind", [
    (None, math.nan, KIND_NONE),
    (True, 1.0, KIND_BOOL),
    (False, 0.0, KIND_BOOL),
    (3, 3.0, KIND_INT),
    (2**53, 9007199254740992.0, KIND_INT),
    (-2**53, -9007199254740992.0, KIND_INT),
    (np.int64(-4), -4.0, KIND_INT),
    (2.5, 2.5, KIND_FLOAT),
    (-0.0, -0.0, KIND_FLOAT),
    (math.inf, math.inf, KIND_FLOAT),
    (np.float64(0.25), 0.25, KIND_FLOAT),
    (np.float32(0.5), 0.5, KIND_FLOAT),  # a dtype and a float conversion
    (np.bool_(True), 1.0, KIND_FLOAT),  # not a bool; without __index__, read through its dtype
])
def test_value_kinds(value, stored, kind):
    g, _, _ = native([(0, 1, value)], weight="w")
    name, values, kinds = g.native_edges()[2][0]
    assert name == "w" and bits(values) == bits([stored]) and kinds == bytes([kind])
    assert g.weight_info("w") == (kind != KIND_FLOAT, kind == KIND_NONE)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, Exception):
            raise self.value
        return self.value


class FloatOnly:
    def __float__(self):
        return 1.0


class BadDtype:
    @property
    def dtype(self):
        raise KeyError("dtype")


class BadFloat:
    dtype = "f8"

    def __float__(self):
        raise ZeroDivisionError("no float")


def test_integer_like_and_float_like_objects():
    g, _, _ = native([(0, 1, {"a": Index(7)})])
    assert g.native_edges()[2] == [("a", [7.0], bytes([KIND_INT]))]
    # An int subclass is read as an int.
    g, _, _ = native([(0, 1, {"a": type("Int", (int,), {})(5)})])
    assert g.native_edges()[2] == [("a", [5.0], bytes([KIND_INT]))]


@pytest.mark.parametrize("value,error,message", [
    (2**53 + 1, ValueError, "^integer edge attribute is too large$"),
    (-2**63, ValueError, "^integer edge attribute is too large$"),
    (2**70, ValueError, "^integer edge attribute is too large$"),
    (Index(2**60), ValueError, "^integer edge attribute is too large$"),
    (Index(RuntimeError("boom")), ValueError, "^integer edge attribute is too large$"),
    (math.nan, ValueError,
     r"^NaN edge attributes are not supported by tamsel graphs; use a networkx graph$"),
    (np.float32("nan"), ValueError, "^NaN edge attributes are not supported"),
    ("x", TypeError, "^tamsel graphs store numeric edge attributes only, got str$"),
    (FloatOnly(), TypeError, "^tamsel graphs store numeric edge attributes only, got FloatOnly$"),
    (BadDtype(), KeyError, "dtype"),
    (BadFloat(), ZeroDivisionError, "^no float$"),
])
def test_refused_values(value, error, message):
    for edge in [(0, 1, value), (0, 1, {"w": value})]:
        with pytest.raises(error, match=message):
            native([edge])


@pytest.mark.parametrize("call,error,message,note", [
    (lambda: native([(0, 1, 2, 3)]), ValueError, "^edge tuple must have 2 or 3 items, got 4$", None),
    (lambda: native([(0,)]), ValueError, "^edge tuple must have 2 or 3 items, got 1$", None),
    (lambda: native([5]), TypeError, "not iterable", None),
    (lambda: native(5), TypeError, "not iterable", None),
    (lambda: native([], 5), TypeError, "not iterable", None),
    (lambda: native([(None, 1)]), ValueError, "^None cannot be a node$", None),
    (lambda: native([(0, None)]), ValueError, "^None cannot be a node$", None),
    (lambda: native([], [None]), ValueError, "^None cannot be a node$", None),
    (lambda: native([([1], 2)]), TypeError, "unhashable", None),
    (lambda: native([(0, 1, {5: 1})]), TypeError, "^edge attribute names must be strings$", None),
    # The key is refused before its value is read.
    (lambda: native([(0, 1, {5: "x"})]), TypeError, "^edge attribute names must be strings$", None),
    (lambda: native([(0, 1, {"\ud800": 1})]), UnicodeEncodeError, "surrogates", None),
    (lambda: native([], None, 1, "w"), TypeError, "^'int' object is not an instance of 'bool'\n", "directed"),
    (lambda: native([], None, False, None), TypeError, "^'None' is not an instance of 'str'\n", "weight"),
    (lambda: native([], None, False, b"w"), TypeError, "^'bytes' object is not an instance of 'str'\n", "weight"),
    (lambda: _core.build_native([], None, False), TypeError,
     r"^build_native\(\) missing 1 required positional argument: 'weight'$", None),
])
def test_build_native_errors(call, error, message, note):
    with pytest.raises(error, match=message) as info:
        call()
    if note:
        assert info.value.__notes__ == [f"while processing '{note}'"]


def test_flags_are_converted_before_the_iterables_are_walked():
    def never():
        raise AssertionError("walked")
        yield

    with pytest.raises(TypeError) as info:
        _core.build_native(never(), never(), None, "w")
    assert info.value.__notes__ == ["while processing 'directed'"]


class Meddler:
    """A value whose integer conversion changes the attribute dict."""

    def __init__(self, change):
        self.change = change

    def __index__(self):
        self.change()
        return 1


@pytest.mark.parametrize("change,message", [
    (lambda d: d.__setitem__("z", 1), "dictionary changed size during iteration"),
    (lambda d: (d.pop("a"), d.__setitem__("z", 1)), "dictionary keys changed during iteration"),
])
def test_attribute_dict_changed_during_walk(change, message, capfd):
    d = {}
    d["a"] = Meddler(lambda: change(d))
    d["b"] = 2
    with pytest.raises(BaseException) as info:
        native([(0, 1, d)])
    assert not isinstance(info.value, Exception)
    assert info.value.args == (message,)
    assert message in capfd.readouterr().err


def test_directed_rows_follow_edge_ids():
    g, _, _ = native([(2, 0), (1, 0)], [0, 1, 2], True)
    assert g.predecessors(0) == [2, 1] and g.has_exact_pred()
    conv = _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, {0: {}, 1: {0: {}}, 2: {0: {}}}, True, [])
    assert conv.predecessors(0) == [1, 2]


def test_self_loop_and_unknown_weight_names():
    g, _, _ = native([(4, 4), (4, 5)])
    assert g.neighbors(0) == [0, 1] and g.degrees() == [3, 1] and g.number_of_edges() == 2
    # A name the graph does not hold means unit weights.
    assert g.weight_info("nope") == (True, False) and g.weight_mixed("nope") is False
    assert g.dijkstra_lengths(1, "nope") == ([1, 0], [0.0, 1.0])


def test_docstrings_and_signatures():
    assert _core.build_native.__text_signature__ == "(edges, nodes, directed, weight)"
    assert _core.build_native.__doc__ == (
        "Build from Python edges. Returns the graph, the node list and the\n"
        "node -> position dict.\n\n"
        "Each edge is `(u, v)`, `(u, v, weight)` (stored under `weight`) or\n"
        "`(u, v, {attr: value})`. `nodes`, if given, are added first, in order.")
    assert _core.build_native_arrays.__text_signature__ == "(src, dst, weights, num_nodes, directed, weight)"
    assert _core.build_native_arrays.__doc__ == (
        "Build from raw little-endian arrays: `src`/`dst` int64 node positions and\n"
        "optional float64 `weights`. Nodes are `0..num_nodes`.")


# ---------------------------------------------------------------- build_native_arrays cases

def test_arrays_node_count():
    assert len(arrays([], [])) == 0
    g = arrays([], [], num_nodes=5)
    assert len(g) == 5 and g.native_edges() == ([], [], []) and g.degrees() == [0] * 5
    assert len(arrays([0], [3])) == 4
    g = arrays([0], [3], num_nodes=10)
    assert len(g) == 10 and g.degrees() == [1, 0, 0, 1] + [0] * 6
    # Trailing bytes of an incomplete value are ignored.
    g = _core.build_native_arrays(packed("q", [0, 1]) + b"\x07", packed("q", [1, 2]), None, None, False, "w")
    assert g.native_edges() == ([0, 1], [1, 2], [])


def test_arrays_repeated_edges_take_the_later_weight():
    g = arrays([1, 2], [2, 1], [1.0, 3.0])
    assert g.native_edges() == ([1], [2], [("weight", [3.0], bytes([KIND_FLOAT]))])
    assert g.weight_info("weight") == (False, False) and g.weight_mixed("weight") is False
    # Integral values are floats too; negative and infinite ones are stored.
    g = arrays([0, 1, 2], [1, 2, 0], [2.0, -1.5, -math.inf], directed=True, weight="w")
    assert g.native_edges()[2] == [("w", [2.0, -1.5, -math.inf], bytes([KIND_FLOAT] * 3))]
    assert g.predecessors(0) == [2] and g.has_exact_pred()


@pytest.mark.parametrize("kwargs,message", [
    (dict(src=[0, 1], dst=[1]), "^src and dst must have the same length$"),
    # The count checks come before the endpoint checks.
    (dict(src=[-1, 1], dst=[1]), "^src and dst must have the same length$"),
    (dict(src=[0], dst=[1], weights=[]), "^weights must have one value per edge$"),
    (dict(src=[-1], dst=[1], weights=[]), "^weights must have one value per edge$"),
    (dict(src=[0, -1], dst=[1, 1]), "^node ids must be non-negative$"),
    (dict(src=[0], dst=[-5], num_nodes=10), "^node ids must be non-negative$"),
    (dict(src=[0], dst=[-2**63]), "^node ids must be non-negative$"),
    (dict(src=[0], dst=[3], num_nodes=3), "^num_nodes is smaller than the largest node id$"),
    (dict(src=[2**63 - 1], dst=[0], num_nodes=5), "^num_nodes is smaller than the largest node id$"),
    (dict(src=[2**63 - 1], dst=[0]), "^too many nodes$"),
    (dict(src=[4294967294], dst=[0]), "^too many nodes$"),
    (dict(src=[], dst=[], num_nodes=4294967295), "^too many nodes$"),
    (dict(src=[], dst=[], num_nodes=2**63), "^too many nodes$"),
    (dict(src=[0, 1], dst=[1, 2], weights=[1.0, math.nan]), "^NaN edge weights are not supported by tamsel graphs$"),
])
def test_arrays_errors(kwargs, message):
    with pytest.raises(ValueError, match=message):
        arrays(**kwargs)


@pytest.mark.parametrize("args,error,message,note", [
    ((bytearray(8), b"", None, None, False, "w"), TypeError, "'bytearray' object is not an instance of 'bytes'", "src"),
    ((b"", memoryview(b""), None, None, False, "w"), TypeError,
     "'memoryview' object is not an instance of 'bytes'", "dst"),
    ((b"", b"", [1.0], None, False, "w"), TypeError, "'list' object is not an instance of 'bytes'", "weights"),
    ((b"", b"", None, -1, False, "w"), OverflowError, None, "num_nodes"),
    ((b"", b"", None, 2**64, False, "w"), OverflowError, None, "num_nodes"),
    ((b"", b"", None, 1.0, False, "w"), TypeError, None, "num_nodes"),
    ((b"", b"", None, None, 0, "w"), TypeError, "'int' object is not an instance of 'bool'", "directed"),
    ((b"", b"", None, None, False, None), TypeError, "'None' is not an instance of 'str'", "weight"),
])
def test_arrays_argument_conversion(args, error, message, note):
    with pytest.raises(error) as info:
        _core.build_native_arrays(*args)
    if message:
        assert str(info.value) == message
    assert info.value.__notes__ == [f"while processing '{note}'"]


def test_arrays_accept_bytes_subclasses_and_numpy_flags():
    class Raw(bytes):
        pass

    g = _core.build_native_arrays(Raw(packed("q", [0])), Raw(packed("q", [1])), Raw(packed("d", [0.5])),
                                  np.uint8(2), np.bool_(True), "w")
    assert len(g) == 2 and g.directed is True
    assert g.native_edges() == ([0], [1], [("w", [0.5], bytes([KIND_FLOAT]))])
