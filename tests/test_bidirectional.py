"""Bidirectional searches (bidirectional_bfs, bidirectional_dijkstra)
against NetworkX's bidirectional_shortest_path and bidirectional_dijkstra:
the same path, the same distance bit for bit, no path and contradictions in
the same cases, directed graphs walked backwards in G._pred's order."""

import random

import networkx as nx
import pytest

from tamsel import _core

from corpus import assert_call_fails, convert, convert_exact, small_corpus, with_weights

KINDS = [None, "int", "float", "tiefloat", "zero", "mixed", "missing", "none", "neg"]
CORPUS = small_corpus()
CONTRADICTION = ("Contradictory paths found: negative weights?",)


def pairs(G):
    nodes = list(G)
    rng = random.Random(len(G))
    for s in dict.fromkeys(nodes[:4] + nodes[-2:]):
        for t in dict.fromkeys(rng.choice(nodes) for _ in range(4)):
            yield s, t


def nx_bidirectional_dijkstra(G, s, t, weight):
    try:
        d, path = nx.bidirectional_dijkstra(G, s, t, weight=weight)
    except nx.NetworkXNoPath:
        return None
    except ValueError as e:
        return e.args
    return float(d), path


def native_bidirectional_dijkstra(g, nodes, s, t, weight):
    try:
        r = g.bidirectional_dijkstra(s, t, weight)
    except ValueError as e:
        return e.args
    if r is None:
        return None
    d, path = r
    assert type(d) is float
    return d, [nodes[i] for i in path]


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_bidirectional_bfs_matches_networkx(name, G):
    g, nodes, index = convert_exact(G)
    for s, t in pairs(G):
        try:
            expected = nx.bidirectional_shortest_path(G, s, t)
        except nx.NetworkXNoPath:
            expected = None
        got = g.bidirectional_bfs(index[s], index[t])
        assert (got if got is None else [nodes[i] for i in got]) == expected, (s, t)


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_bidirectional_dijkstra_matches_networkx(name, G, kind):
    if kind == "none" and G.is_multigraph():
        kind = "missing"  # None among parallel edges is refused by the converter
    H = G if kind is None else with_weights(G, kind, seed=len(G))
    weight = None if kind is None else "weight"
    g, nodes, index = convert_exact(H)
    for s, t in pairs(H):
        expected = nx_bidirectional_dijkstra(H, s, t, weight)
        assert native_bidirectional_dijkstra(g, nodes, index[s], index[t], weight) == expected, (s, t)


def digraph(edges, nodes=range(0)):
    G = nx.DiGraph()
    G.add_nodes_from(nodes)
    for u, v, w in edges:
        G.add_edge(u, v, weight=w)
    return G


@pytest.mark.parametrize("G,s,t", [
    # Equal fringes expand forward; ties are broken by the shared push counter.
    (nx.path_graph(3), 0, 2),
    (nx.cycle_graph(6), 0, 3),
    (digraph([(0, 1, 1.0), (1, 3, 1.0), (0, 2, 1.0), (2, 3, 1.0)]), 0, 3),
    # The meeting is decided by the smaller total, the first of equal totals kept.
    (digraph([(0, 1, 1.0), (1, 2, 5.0), (0, 3, 2.0), (3, 4, 2.0), (4, 2, 1.0)]), 0, 2),
    # Hidden edges are skipped in both directions.
    (digraph([(0, 1, None), (1, 2, 1.0), (0, 3, 4.0), (3, 2, 1.0), (1, 3, None)]), 0, 2),
    (digraph([(0, 1, None)]), 0, 1),
    # Negative edges: a contradiction, or none where the order hides it.
    (digraph([(0, 1, 1.0), (0, 2, 2.0), (2, 1, -2.0), (1, 3, 1.0), (2, 3, 5.0)]), 0, 3),
    (digraph([(0, 1, 1.0), (1, 1, -0.5), (1, 2, 1.0)]), 0, 2),
    (digraph([(0, 1, 1.0), (1, 1, -0.0), (1, 2, 1.0)]), 0, 2),
    (digraph([(0, 1, 3.0), (1, 2, -1.0)]), 0, 2),
    (digraph([(1, 0, 1.0)], nodes=[0, 1, 2]), 0, 1),
])
def test_hand_cases_match_networkx(G, s, t):
    g, nodes, index = convert_exact(G)
    expected = nx_bidirectional_dijkstra(G, s, t, "weight")
    assert native_bidirectional_dijkstra(g, nodes, index[s], index[t], "weight") == expected
    try:
        expected = nx.bidirectional_shortest_path(G, s, t)
    except nx.NetworkXNoPath:
        expected = None
    got = g.bidirectional_bfs(index[s], index[t])
    assert (got if got is None else [nodes[i] for i in got]) == expected


def test_results_and_contradiction_shape():
    g, _, _ = convert(nx.path_graph(3))
    assert g.bidirectional_dijkstra(0, 2) == (2.0, [0, 1, 2])
    assert g.bidirectional_bfs(0, 2) == [0, 1, 2]
    assert g.bidirectional_dijkstra(1, 1, "weight") == (0.0, [1]) and g.bidirectional_bfs(1, 1) == [1]
    g, _, _ = convert(nx.empty_graph(2))
    assert g.bidirectional_bfs(0, 1) is None and g.bidirectional_dijkstra(0, 1) is None
    assert g.bidirectional_bfs(0, 0) == [0]
    g, _, _ = convert_exact(digraph([(0, 1, 1.0), (1, 1, -0.5), (1, 2, 1.0)]))
    with pytest.raises(ValueError) as e:
        g.bidirectional_dijkstra(0, 2, "weight")
    assert e.value.args == CONTRADICTION


def test_directed_graphs_need_the_exact_order():
    G = digraph([(2, 0, 1.0), (1, 0, 2.0), (0, 1, 1.5)], nodes=[0, 1, 2])
    g, nodes, index = convert(G)
    missing = "exact predecessor order not loaded"
    # Checked before the search, also when source equals target.
    assert_call_fails(lambda: g.bidirectional_bfs(0, 0), NotImplementedError, missing)
    assert_call_fails(lambda: g.bidirectional_bfs(2, 1), NotImplementedError, missing)
    assert_call_fails(lambda: g.bidirectional_dijkstra(2, 1, "weight"), NotImplementedError, missing)
    assert_call_fails(lambda: g.bidirectional_dijkstra(2, 1), NotImplementedError, missing)
    assert_call_fails(lambda: g.bidirectional_dijkstra(2, 1, "zz"), NotImplementedError,
                      'edge attribute "zz" was not converted')
    g.load_exact_pred(nodes, index, G._pred, [("weight", 1)])
    assert g.bidirectional_bfs(2, 1) == [2, 0, 1]
    assert g.bidirectional_dijkstra(2, 1, "weight") == (2.5, [2, 0, 1])
    # The loaded order holds no column under another name.
    assert_call_fails(lambda: g.bidirectional_dijkstra(2, 1, "other"), NotImplementedError,
                      'edge attribute "other" was not converted')


def test_natively_built_graphs_walk_their_own_pred_rows():
    # A native graph's pred rows are in edge-insertion order, as G._pred of
    # a DiGraph built from the same edges; its weights follow those rows.
    rng = random.Random(4)
    edges = list(dict.fromkeys((rng.randrange(40), rng.randrange(40)) for _ in range(160)))
    weighted = [(u, v, rng.choice([0.5, 1.0, 2.25, 3.0])) for u, v in edges]
    G = nx.DiGraph()
    G.add_nodes_from(range(40))
    G.add_weighted_edges_from(weighted)
    g, nodes, index = _core.build_native(weighted, list(range(40)), True, "weight")
    assert nodes == list(G)
    for s, t in pairs(G):
        assert native_bidirectional_dijkstra(g, nodes, s, t, "weight") == nx_bidirectional_dijkstra(G, s, t, "weight")
        try:
            expected = nx.bidirectional_shortest_path(G, s, t)
        except nx.NetworkXNoPath:
            expected = None
        assert g.bidirectional_bfs(s, t) == expected
        assert list(zip(*g.bfs_edges(t, 40, True))) == list(nx.bfs_edges(G, t, reverse=True))


def test_far_nodes_of_a_grid():
    G = nx.grid_2d_graph(30, 30)
    rng = random.Random(9)
    for u, v, d in G.edges(data=True):
        d["weight"] = rng.choice([1, 2, 0.5, 1.5, 3])
    g, nodes, index = convert(G)
    s, t = (0, 0), (29, 29)
    assert native_bidirectional_dijkstra(g, nodes, index[s], index[t], "weight") == \
        nx_bidirectional_dijkstra(G, s, t, "weight")
    assert [nodes[i] for i in g.bidirectional_bfs(index[s], index[t])] == nx.bidirectional_shortest_path(G, s, t)


@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.bidirectional_bfs(0, 4), IndexError, "node index out of range", None),
    (lambda g: g.bidirectional_bfs(4, 0), IndexError, "node index out of range", None),
    (lambda g: g.bidirectional_bfs(0, -1), OverflowError, None, "target"),
    (lambda g: g.bidirectional_dijkstra(0, 2**32), IndexError, "node index out of range", None),
    (lambda g: g.bidirectional_dijkstra(0, 1, 5), TypeError, "'int' object is not an instance of 'str'", "weight"),
    (lambda g: g.bidirectional_dijkstra(0, 1, "zz"), NotImplementedError,
     'edge attribute "zz" was not converted', None),
    (lambda g: g.bidirectional_dijkstra(0), TypeError,
     "CoreGraph.bidirectional_dijkstra() missing 1 required positional argument: 'target'", None),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(4))
    assert_call_fails(lambda: call(g), exc, message, note)
