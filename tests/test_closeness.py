"""Closeness against NetworkX's closeness_centrality, float for float: hop
distances from the bit-parallel statistics, weighted distances from Dijkstra
runs over the reverse rows (G._pred's order on directed converted graphs),
with and without the Wasserman-Faust factor."""

import sys

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, long_graph_sources, long_graphs, run_with_threads, small_corpus, with_weights

# From 3.12 Python's sum() of floats is compensated, which moves the last
# bits of NetworkX's weighted totals.
PLAIN_SUM = sys.version_info < (3, 12)
CONTRADICTION = ("Contradictory paths found:", "negative weights?")


def prepared(G, distance):
    g, nodes, index = convert(G)
    if distance is not None and G.is_directed():
        g.load_exact_pred(nodes, index, G._pred, [("weight", 1)], G.is_multigraph())
    return g, nodes, index


def native_closeness(G, u=None, distance=None, wf_improved=True):
    """closeness_centrality(G, u, distance, wf_improved) through CoreGraph.closeness."""
    g, nodes, index = prepared(G, distance)
    if u is not None:
        return g.closeness(distance, wf_improved, [index[u]])[0]
    return dict(zip(nodes, g.closeness(distance, wf_improved)))


def outcome(fn):
    try:
        return fn()
    except ValueError as e:
        return ("raised", e.args)


def same(got, expected, exact):
    if isinstance(expected, tuple) or exact:
        assert repr(got) == repr(expected)
    else:
        assert got == pytest.approx(expected, rel=1e-12)


KINDS = [None, "int", "float", "tiefloat", "zero", "neg"]
CASES = [(name, G, kind) for name, G in small_corpus() for kind in KINDS
         # With negative weights a directed search's outcome follows the row
         # order, and NetworkX walks a reversed copy whose rows ascend.
         if not (kind == "neg" and G.is_directed())]


@pytest.mark.parametrize("name,G,kind", CASES, ids=[f"{c[0]}-{c[2]}" for c in CASES])
def test_matches_networkx(name, G, kind):
    H = G if kind is None else with_weights(G, kind, seed=len(G))
    distance = None if kind is None else "weight"
    exact = kind is None or PLAIN_SUM or kind == "int"
    for wf in (True, False):
        expected = outcome(lambda: nx.closeness_centrality(H, distance=distance, wf_improved=wf))
        same(outcome(lambda: native_closeness(H, distance=distance, wf_improved=wf)), expected, exact)
    if len(H):
        u = list(H)[-1]
        expected = outcome(lambda: nx.closeness_centrality(H, u, distance=distance))
        same(outcome(lambda: native_closeness(H, u, distance=distance)), expected, exact)


def test_many_sources():
    # Several 64-source scans, and a source list with a repeat.
    G = nx.gnm_random_graph(300, 900, seed=4, directed=True)
    assert native_closeness(G) == nx.closeness_centrality(G)
    g, _, _ = convert(G)
    got = g.closeness(None, True, [7, 3, 7])
    assert got[0] == got[2] == nx.closeness_centrality(G, 7)
    H = with_weights(G, "float", seed=3)
    same(native_closeness(H, distance="weight"), nx.closeness_centrality(H, distance="weight"), PLAIN_SUM)


LONG = long_graphs()


@pytest.mark.parametrize("name,G", LONG, ids=[name for name, _ in LONG])
def test_long_searches_match_networkx(name, G):
    g, nodes, _ = convert(G)
    sources = long_graph_sources(len(nodes), seed=1)[:70]  # two chunks
    got = g.closeness(None, True, sources)
    assert got == [nx.closeness_centrality(G, nodes[s]) for s in sources]


def test_small_cases():
    d, _, _ = convert(nx.path_graph(3, nx.DiGraph()))
    assert d.closeness() == [0.0, 0.5, 0.6666666666666666]
    assert d.closeness(wf_improved=False) == [0.0, 1.0, 0.6666666666666666]
    assert convert(nx.null_graph())[0].closeness() == []
    assert d.closeness(None, True, []) == []
    assert convert(nx.empty_graph(1))[0].closeness("weight") == [0.0]
    # Every edge weighing 0.0: no total above 0.0.
    Z = nx.Graph()
    Z.add_weighted_edges_from([(0, 1, 0.0), (1, 2, 0.0)])
    assert convert(Z)[0].closeness("weight") == [0.0, 0.0, 0.0]


def test_directed_distance_needs_the_exact_predecessor_order():
    G = with_weights(nx.gnm_random_graph(20, 60, seed=1, directed=True), "int")
    g, nodes, index = convert(G)
    with pytest.raises(NotImplementedError, match="^exact predecessor order not loaded$"):
        g.closeness("weight")
    assert g.closeness() == list(nx.closeness_centrality(G).values())
    # A name the loaded order lacks is refused like any missing column, also
    # when the graph's own columns hold it.
    g.load_exact_pred(nodes, index, G._pred, [], False)
    with pytest.raises(NotImplementedError, match='^edge attribute "weight" was not converted$'):
        g.closeness("weight")
    # Checks come in order: the column, then the sources.
    with pytest.raises(NotImplementedError):
        g.closeness("weight", True, [99])
    with pytest.raises(IndexError, match="^node index out of range$"):
        g.closeness(None, True, [99])


def test_searches_follow_the_exact_predecessor_order():
    # Rows of node 0 backwards in G._pred order: 2, then 1. Node 2 settles
    # first and improves 1 through the negative edge 1 -> 2, which is fine;
    # in ascending order 1 would settle first and the edge would contradict.
    G = nx.DiGraph()
    G.add_nodes_from([0, 1, 2])
    G.add_weighted_edges_from([(2, 0, 1.0), (1, 0, 1.0), (1, 2, -0.5)])
    assert native_closeness(G, 0, "weight") == 2.0 / 1.5


def test_contradiction_fails_the_call():
    G = nx.Graph()
    G.add_weighted_edges_from([(0, 1, 1.0), (1, 2, -3.0), (2, 3, 1.0), (4, 5, 1.0)])
    g, _, _ = convert(G)
    with pytest.raises(ValueError) as err:
        g.closeness("weight", True, [4, 0, 5])
    assert err.value.args == CONTRADICTION
    assert g.closeness("weight", True, [4, 5]) == [0.2, 0.2]


def test_native_graph_unknown_distance_is_unit():
    edges = [(0, 1), (1, 2), (2, 0), (2, 3), (4, 3)]
    g, _, _ = _core.build_native(edges, None, True, "weight")
    assert g.closeness("nope") == g.closeness()
    assert g.closeness() == list(nx.closeness_centrality(nx.DiGraph(edges)).values())


THREADS_SCRIPT = """
import networkx as nx
from corpus import convert, with_weights
G = with_weights(nx.gnm_random_graph(400, 2000, seed=5, directed=True), "float", seed=2)
g, nodes, index = convert(G)
g.load_exact_pred(nodes, index, G._pred, [("weight", 1)], False)
for distance in (None, "weight"):
    for wf in (True, False):
        print([x.hex() for x in g.closeness(distance, wf)])
"""


def test_result_independent_of_pool_size():
    one = run_with_threads(THREADS_SCRIPT, 1)
    assert one and one == run_with_threads(THREADS_SCRIPT, 4)
