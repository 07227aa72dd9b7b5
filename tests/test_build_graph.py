"""Conversion of NetworkX internals: differential checks of every accessor
against the NetworkX graph, and the refusals of the converter."""

import math
import pickle

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, small_corpus, with_weights

CORPUS = small_corpus()


def fresh(s):
    """An equal string that is a different object."""
    return "".join(list(s))
KINDS = ["int", "float", "mixed", "missing", "none", "bool"]


def expected_flags(values):
    """(all_int, has_hidden, any_int) as the converter derives them."""
    all_int = not any(isinstance(v, float) for v in values)
    has_hidden = any(v is None for v in values)
    any_int = any(isinstance(v, int) for v in values)
    return all_int, has_hidden, any_int


def slot_weight(G, u, v, attr="weight", default=1):
    d = G._adj[u][v]
    if G.is_multigraph():
        vals = [e.get(attr, default) for e in d.values()]
        best = vals[0]
        for x in vals[1:]:
            if x < best:
                best = x
        return best
    return d.get(attr, default)


@pytest.mark.parametrize("name,G", CORPUS, ids=[n for n, _ in CORPUS])
def test_accessors_agree_with_networkx(name, G):
    g, nodes, index = convert(G, weights=())
    assert len(g) == len(G) and g.directed == G.is_directed()
    for i, u in enumerate(nodes):
        assert [nodes[j] for j in g.neighbors(i)] == list(G._adj[u])
        if G.is_directed():
            # Predecessor rows ascend by source position, whatever G._pred's order.
            assert g.predecessors(i) == sorted(index[p] for p in G._pred[u])
        else:
            assert g.predecessors(i) == g.neighbors(i)
        for v in list(G._adj[u])[:3]:
            assert g.has_edge(i, index[v])
    us, vs, ids = g.edges_in_order()
    assert ids is None
    assert [(nodes[a], nodes[b]) for a, b in zip(us, vs)] == list(dict.fromkeys(G.edges()))
    if not G.is_multigraph():
        assert g.degrees() == [d for _, d in G.degree()]
        assert g.number_of_edges() == G.number_of_edges()
    assert g.has_exact_pred() == (not G.is_directed())


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("name,G", [c for c in CORPUS if c[1].number_of_edges()][::3],
                         ids=lambda x: x if isinstance(x, str) else "")
def test_weight_columns(name, G, kind):
    H = with_weights(G, kind, seed=len(G))
    multi = H.is_multigraph()
    if multi and kind == "none":
        # None among parallel edges is refused; checked below.
        if any(len(d) > 1 and any(e.get("weight", 1) is None for e in d.values())
               for _, nbrs in H._adj.items() for d in nbrs.values()):
            with pytest.raises(NotImplementedError, match="None weights among parallel edges"):
                convert(H)
            return
    g, nodes, index = convert(H)
    assert g.attribute_names() == ["weight"]
    slots = [slot_weight(H, u, v) for u in nodes for v in H._adj[u]]
    all_int, hidden, any_int = expected_flags(slots)
    assert g.weight_info("weight") == (all_int, hidden)
    assert g.weight_mixed("weight") == (any_int and not all_int)


def test_empty_graph_never_reads_succ_or_index():
    class Boom:
        def __getitem__(self, key):
            raise AssertionError("read")

    g = _core.build_graph([], {}, Boom(), True, [("w", 1)])
    assert len(g) == 0 and g.edges_in_order() == ([], [], None)
    assert g.degrees() == [] and g.number_of_edges() == 0


def test_identity_address_and_dict_lookup():
    # A neighbour equal to but not identical with its node is found in index.
    a, b = "aa", "bb"
    b2 = fresh("bb")
    assert b is not b2
    adj = {a: {b2: {}}, b: {a: {}}}
    g = _core.build_graph([a, b], {a: 0, b: 1}, adj, False, [])
    assert g.neighbors(0) == [1]
    # Non-identity int lists go through the address map / dict.
    G = nx.Graph()
    G.add_nodes_from([0, 2, 1])
    G.add_edges_from([(0, 1), (2, 1)])
    g, nodes, _ = convert(G)
    assert [nodes[j] for j in g.neighbors(2)] == list(G._adj[1])
    adj = {0: {True: {}}, True: {0: {}}}
    g = _core.build_graph([0, True], {0: 0, True: 1}, adj, False, [])
    assert g.neighbors(0) == [1]


def test_missing_neighbor_and_bad_positions():
    with pytest.raises(ValueError, match="^adjacency refers to a node missing from G$"):
        _core.build_graph(["a"], {"a": 0}, {"a": {"zz": {}}}, False, [])
    # A neighbour that is not the node object itself is looked up in index,
    # whose position must be an unsigned 32-bit int below the node count.
    for bad, exc in [("0", TypeError), (-1, OverflowError), (2**32, OverflowError), (5, ValueError)]:
        with pytest.raises(exc):
            _core.build_graph(["aa", "bb"], {"aa": 0, "bb": bad}, {"aa": {fresh("bb"): {}}, "bb": {}}, True, [])


VALUE_CASES = [
    (9007199254740992, None),
    (-9007199254740992, None),
    (9007199254740993, "integer edge weight is too large"),
    (2**70, "integer edge weight is too large"),
    (-(2**63), "integer edge weight is too large"),
    (1e300, None),
    (math.inf, None),
    (float("nan"), "NaN edge weights are not supported"),
    ("x", "unsupported edge weight type: str"),
    ([1], "unsupported edge weight type: list"),
]


@pytest.mark.parametrize("value,error", VALUE_CASES)
def test_parse_nx_weight(value, error):
    G = nx.Graph()
    G.add_edge(0, 1, w=value)
    if error is None:
        g, _, _ = convert(G, weights=("w",))
        assert g.weight_info("w") == (not isinstance(value, float), False)
    else:
        with pytest.raises(NotImplementedError, match=f"^{error}$"):
            convert(G, weights=("w",))


def test_numpy_values():
    np = pytest.importorskip("numpy")
    G = nx.Graph()
    G.add_edge(0, 1, w=np.int64(3))
    G.add_edge(1, 2, w=np.float32(2.5))
    g, _, _ = convert(G, weights=("w",))
    assert g.weight_info("w") == (False, False) and g.weight_mixed("w") is True
    G.add_edge(2, 3, w=np.float64("nan"))
    with pytest.raises(NotImplementedError, match="NaN edge weights are not supported"):
        convert(G, weights=("w",))


class MissingAttribute(AttributeError):
    pass


class Lookup:
    """Raises `error` when its attribute `name` is looked up."""

    def __init__(self, name, error):
        self.name, self.error = name, error

    def __getattribute__(self, attr):
        if attr == object.__getattribute__(self, "name"):
            raise object.__getattribute__(self, "error")
        return object.__getattribute__(self, attr)


# The NetworkX reader and the native builder read `__index__` and `dtype`
# the same way: an AttributeError (a subclass too) means the attribute is
# absent and the value is refused by type; any other lookup error passes.
@pytest.mark.parametrize("name", ["__index__", "dtype"])
@pytest.mark.parametrize("error,nx_error,nx_match,native_error,native_match", [
    (MissingAttribute, NotImplementedError, "^unsupported edge weight type: Lookup$",
     TypeError, "^tamsel graphs store numeric edge attributes only, got Lookup$"),
    (KeyError, KeyError, "boom", KeyError, "boom"),
], ids=["absent", "raises"])
def test_attribute_lookup_errors(name, error, nx_error, nx_match, native_error, native_match):
    G = nx.Graph()
    G.add_edge(0, 1, w=Lookup(name, error("boom")))
    with pytest.raises(nx_error, match=nx_match):
        convert(G, weights=("w",))
    with pytest.raises(native_error, match=native_match):
        _core.build_native([(0, 1, Lookup(name, error("boom")))], None, False, "w")


def test_flags_and_defaults():
    G = nx.Graph()
    G.add_edge(0, 1, w=3)
    G.add_edge(1, 2, w=True)
    G.add_edge(2, 3, w=2.5)
    g, _, _ = convert(G, weights=("w",))
    assert g.weight_info("w") == (False, False) and g.weight_mixed("w")
    H = nx.Graph()
    H.add_edge(0, 1, w=1)
    H.add_edge(1, 2)
    g = _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, H._adj, False, [("w", None)])
    assert g.weight_info("w") == (True, True) and not g.weight_mixed("w")
    assert g.weight_info("missing") == (True, False) and g.weight_info() == (True, False)


def test_multigraph_minimum_keeps_first_of_equal_minima():
    for weights, flags in [((3, 2.0, 2), (False, False)), ((2, 2.0), (True, False))]:
        M = nx.MultiGraph()
        for w in weights:
            M.add_edge(0, 1, w=w)
        g, _, _ = convert(M, weights=("w",))
        assert g.weight_info("w") == flags
    M = nx.MultiGraph()
    M.add_edge(0, 1, w=1)
    M.add_edge(0, 1, w=None)
    with pytest.raises(NotImplementedError, match="^None weights among parallel edges$"):
        convert(M, weights=("w",))
    M = nx.MultiGraph()
    M.add_edge(0, 1, w=None)
    g, _, _ = convert(M, weights=("w",))
    assert g.weight_info("w") == (True, True)
    adj = {0: {1: {}}, 1: {0: {}}}
    with pytest.raises(NotImplementedError, match="^edge without keys$"):
        _core.build_graph([0, 1], {0: 0, 1: 1}, adj, False, [("w", 1)], True)
    g = _core.build_graph([0, 1], {0: 0, 1: 1}, adj, False, [], True)
    assert g.neighbors(0) == [1]


def test_repeated_and_bad_attribute_names():
    G = nx.Graph()
    G.add_edge(0, 1)
    g = _core.build_graph([0, 1], {0: 0, 1: 1}, G._adj, False, [("w", 1), ("w", None)])
    assert g.attribute_names() == ["w"] and g.weight_info("w") == (True, True)
    # The name is checked only after the adjacency was read.
    with pytest.raises(TypeError, match="^'int' object is not an instance of 'str'$") as info:
        _core.build_graph([0, 1], {0: 0, 1: 1}, G._adj, False, [(5, 1)])
    assert not getattr(info.value, "__notes__", None)
    with pytest.raises(ValueError, match="missing"):
        _core.build_graph([0, 1], {0: 0, 1: 1}, {0: {7: {}}, 1: {}}, False, [(5, 1)])


def test_non_dict_rows_and_mappings():
    class Row:
        def __init__(self, items):
            self._items = items

        def items(self):
            return list(self._items)

    class Data:
        def get(self, key, default):
            return 4 if key == "w" else default

    adj = {0: Row([(1, Data())]), 1: Row([(0, Data())])}
    g = _core.build_graph([0, 1], {0: 0, 1: 1}, adj, False, [("w", 1)])
    assert g.neighbors(0) == [1] and g.weight_info("w") == (True, False)
    with pytest.raises(TypeError, match="^'list' object is not an instance of 'tuple'$"):
        _core.build_graph([0, 1], {0: 0, 1: 1}, {0: Row([[1, {}]]), 1: {}}, False, [])
    with pytest.raises(ValueError, match="^expected tuple of length 2, but got tuple of length 1$"):
        _core.build_graph([0, 1], {0: 0, 1: 1}, {0: Row([(1,)]), 1: {}}, False, [])
    with pytest.raises(KeyError):
        _core.build_graph([0, 1], {0: 0, 1: 1}, {0: {}}, False, [])


def test_node_list_shrinking_during_walk():
    nodes = ["a", "b", "c"]

    class Adj(dict):
        def __getitem__(self, key):
            if key == "a":
                del nodes[1:]
            return dict.__getitem__(self, key)

    adj = Adj(a={"c": {}}, b={}, c={})
    g = _core.build_graph(nodes, {"a": 0, "b": 1, "c": 2}, adj, True, [])
    assert len(g) == 3 and g.neighbors(0) == [2] and g.neighbors(2) == []
    assert g.predecessors(2) == [0]


def test_transpose_rows_ascend():
    D = nx.DiGraph()
    D.add_nodes_from([0, 1, 2])
    D.add_edge(2, 0)
    D.add_edge(1, 0)
    g, _, _ = convert(D)
    assert g.predecessors(0) == [1, 2]
    assert list(D._pred[0]) == [2, 1]


def test_errors_keep_node_list_order():
    # Row 0 refers to a missing node; row 2 is missing from the adjacency.
    # The walk meets row 0's error first.
    adj = {0: {7: {}}, 1: {}}
    with pytest.raises(ValueError, match="missing from G"):
        _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, adj, False, [])
    adj = {0: {1: {"w": "x"}}, 1: {}, 3: {}}
    with pytest.raises(NotImplementedError, match="unsupported edge weight type: str"):
        _core.build_graph([0, 1, 2, 3], {0: 0, 1: 1, 2: 2, 3: 3}, adj, False, [("w", 1)])
    with pytest.raises(KeyError):
        _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, {0: {1: {}}, 1: {}}, False, [])


def test_undirected_rows_must_be_symmetric():
    # u in v's row without v in u's row (a self-loop needs one slot only).
    adj = {0: {1: {}, 0: {}}, 1: {}, 2: {1: {}}}
    with pytest.raises(ValueError, match="^undirected adjacency is not symmetric$"):
        _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, adj, False, [])
    g = _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, adj, True, [])
    assert g.predecessors(1) == [0, 2]
    adj[1].update({0: {}, 2: {}})
    g = _core.build_graph([0, 1, 2], {0: 0, 1: 1, 2: 2}, adj, False, [])
    assert pickle.loads(pickle.dumps(g)).neighbors(1) == [0, 2]
