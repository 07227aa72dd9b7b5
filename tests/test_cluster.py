"""Triangle counts: NetworkX's triangles, clustering and transitivity
rebuilt from `triangle_counts` as a Python layer does and compared exactly
(values and types), the counting rules on small fixtures, and the same
answer for every pool size."""

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, run_with_threads, shuffled_copy, small_corpus


def named_graphs():
    return [("lesmis", nx.les_miserables_graph()), ("davis", nx.davis_southern_women_graph())]


def dense_graphs():
    """Graphs with long rows, hubs and self-loops, where finding each
    triangle once from its first node by degree differs most from counting
    node by node."""
    K = nx.complete_graph(22)
    K.remove_edges_from([(0, 1), (2, 5), (3, 9), (4, 4)])
    K.add_edges_from([(7, 7), (8, 8)])
    hubs = nx.barabasi_albert_graph(300, 12, seed=5)
    hubs.add_edges_from([(0, 0), (299, 299)])
    return [("dense", K), ("hubs", hubs), ("hubs-shuffled", shuffled_copy(hubs, seed=1))]


CORPUS = [(name, G) for name, G in small_corpus() + named_graphs() + dense_graphs()]
SIMPLE = [(name, G) for name, G in CORPUS if not G.is_multigraph()]
UNDIRECTED = [(name, G) for name, G in CORPUS if not G.is_directed()]


def subset(nodes):
    """A node list with repeats and a non-ascending order."""
    return nodes[::-3] + nodes[:2] if nodes else []


def clustering_from(t, d, db, directed):
    if directed:
        return 0 if t == 0 else t / ((d * (d - 1) - 2 * db) * 2)
    return 0 if t == 0 else t / (d * (d - 1))


@pytest.mark.parametrize("name,G", UNDIRECTED, ids=[n for n, _ in UNDIRECTED])
def test_triangles_match_networkx(name, G):
    g, nodes, index = convert(G)
    counts = g.triangle_counts()
    # MultiGraph: nodes=None is NetworkX's later-neighbour count, which sees
    # each neighbour once, like the converted graph's single slot per pair.
    assert {v: t // 2 for v, (t, _, _) in zip(nodes, counts)} == nx.triangles(G)
    # A short node list is counted node by node over the full rows, a long
    # one over the rows towards later nodes: both give the same triples.
    for i in range(0, len(nodes), max(1, len(nodes) // 6)):
        assert g.triangle_counts([i]) == [counts[i]]
    if G.is_multigraph():
        with pytest.raises(nx.NetworkXNotImplemented):
            nx.triangles(G, nodes[:2])
        return
    some = subset(nodes)
    got = g.triangle_counts([index[v] for v in some])
    assert len(got) == len(some)
    assert dict(zip(some, [t // 2 for t, _, _ in got])) == nx.triangles(G, some)


@pytest.mark.parametrize("name,G", SIMPLE, ids=[n for n, _ in SIMPLE])
def test_clustering_and_transitivity_match_networkx(name, G):
    g, nodes, index = convert(G)
    directed = G.is_directed()
    counts = g.triangle_counts()
    got = {v: clustering_from(*c, directed) for v, c in zip(nodes, counts)}
    expected = nx.clustering(G)
    assert list(got.items()) == list(expected.items())
    assert [type(x) for x in got.values()] == [type(x) for x in expected.values()]
    some = subset(nodes)
    part = g.triangle_counts([index[v] for v in some])
    assert {v: clustering_from(*c, directed) for v, c in zip(some, part)} == nx.clustering(G, some)
    # transitivity counts a directed graph over its successors only.
    if directed:
        counts = g.triangle_counts(None, True)
        assert all(db == 0 for _, _, db in counts)
    tri = sum(t for t, _, _ in counts)
    contri = sum(d * (d - 1) for _, d, _ in counts)
    value = 0 if tri == 0 else tri / contri
    assert value == nx.transitivity(G) and type(value) is type(nx.transitivity(G))
    if len(G):
        avg = sum(got.values()) / len(got)
        assert avg == nx.average_clustering(G)


def test_multigraph_clustering_is_refused_by_networkx():
    # Parallel edges are one slot after conversion: the counts equal those of
    # the simple graph, while NetworkX refuses clustering on a multigraph.
    M = nx.MultiGraph([(0, 1), (0, 1), (1, 2), (2, 0), (2, 3), (2, 3), (3, 0)])
    g, nodes, _ = convert(M)
    s, _, _ = convert(nx.Graph(M))
    assert g.triangle_counts() == s.triangle_counts() == [(4, 3, 0), (2, 2, 0), (4, 3, 0), (2, 2, 0)]
    with pytest.raises(nx.NetworkXNotImplemented):
        nx.clustering(M)


def native(edges, n, directed):
    return _core.build_native(edges, list(range(n)), directed, "weight")[0]


FIXTURES = [
    # (name, edges, n, directed, successors_only, expected per node)
    ("empty", [], 0, False, False, []),
    ("isolated-and-self-loop", [(1, 1), (2, 3)], 4, False, False, [(0, 0, 0), (0, 0, 0), (0, 1, 0), (0, 1, 0)]),
    ("triangle", [(0, 1), (1, 2), (2, 0)], 3, False, False, [(2, 2, 0)] * 3),
    ("triangle-self-loops", [(0, 1), (1, 2), (2, 0), (0, 0), (1, 1)], 3, False, False, [(2, 2, 0)] * 3),
    ("dicycle", [(0, 1), (1, 2), (2, 0)], 3, True, False, [(2, 2, 0)] * 3),
    ("dicomplete", [(u, v) for u in range(3) for v in range(3) if u != v], 3, True, False, [(16, 4, 2)] * 3),
    # Successors only: the cycle has no undirected triangle over successors.
    ("dicycle-successors", [(0, 1), (1, 2), (2, 0)], 3, True, True, [(0, 1, 0)] * 3),
    ("dicomplete-successors", [(u, v) for u in range(3) for v in range(3) if u != v], 3, True, True,
     [(2, 2, 0)] * 3),
    ("undirected-successors", [(0, 1), (1, 2), (2, 0), (2, 3)], 4, False, True,
     [(2, 2, 0), (2, 2, 0), (2, 3, 0), (0, 1, 0)]),
    # 0 -> 1, 0 -> 2 and 1 <-> 2: the reciprocal pair counts both directions
    # (c = 2 on 2 for node 1), the self-loop of 2 nothing.
    ("directed-mixed", [(0, 1), (1, 2), (2, 1), (0, 2), (2, 2)], 3, True, False,
     [(4, 2, 0), (4, 3, 1), (4, 3, 1)]),
]


@pytest.mark.parametrize("name,edges,n,directed,successors_only,expected", FIXTURES, ids=[f[0] for f in FIXTURES])
def test_counting_rules(name, edges, n, directed, successors_only, expected):
    g = native(edges, n, directed)
    assert g.triangle_counts(None, successors_only) == expected
    assert g.triangle_counts(successors_only=successors_only, nodes=[]) == []
    if n:
        order = [n - 1, 0, n - 1]
        assert g.triangle_counts(order, successors_only) == [expected[v] for v in order]


def test_directed_counts_match_networkx_internals():
    # The directed formula is NetworkX's _directed_triangles_and_degree_iter;
    # successors only is _triangles_and_degree_iter over G[v] (transitivity).
    from networkx.algorithms.cluster import _directed_triangles_and_degree_iter, _triangles_and_degree_iter
    for name, G in SIMPLE:
        if not G.is_directed():
            continue
        g, nodes, _ = convert(G)
        expected = [(t, d, db) for _, d, db, t in _directed_triangles_and_degree_iter(G)]
        assert g.triangle_counts() == expected, name
        expected = [(t, d, 0) for _, d, t, _ in _triangles_and_degree_iter(G)]
        assert g.triangle_counts(None, True) == expected, name


def test_out_of_range_before_any_work():
    g = native([(0, 1)], 2, False)
    with pytest.raises(IndexError, match="node index out of range"):
        g.triangle_counts([0, 2])


SCRIPT = """
import networkx as nx
from corpus import convert
G = nx.barabasi_albert_graph(3000, 6, seed=2)
D = nx.gnm_random_graph(2000, 16000, seed=3, directed=True)
g, _, _ = convert(G)
d, _, _ = convert(D)
nodes = list(range(len(G)))[::-1] + [5, 5]
print(hash((tuple(g.triangle_counts()), tuple(g.triangle_counts(nodes)), tuple(d.triangle_counts()),
            tuple(d.triangle_counts(None, True)))))
"""


def test_same_counts_for_any_pool_size():
    outputs = {run_with_threads(SCRIPT, threads) for threads in (1, 3, 8)}
    assert len(outputs) == 1
