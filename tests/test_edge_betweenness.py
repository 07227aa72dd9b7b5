"""Edge betweenness against NetworkX's edge_betweenness_centrality: the raw
sums per edge of edges_in_order, rescaled with NetworkX's own _rescale (and
split over parallel keys with its _add_edge_keys), compared float for float
where the summation order is NetworkX's and to 1e-12 where it is not."""

import random

import networkx as nx
import pytest
from networkx.algorithms.centrality.betweenness import _add_edge_keys, _rescale

from tamsel import _core
from corpus import assert_close as close, bits, convert, run_with_threads, small_corpus, with_weights


def native_edge_betweenness(G, k=None, normalized=True, weight=None, seed=None):
    """edge_betweenness_centrality(G, ...) computed through CoreGraph.edge_betweenness."""
    g, nodes, index = convert(G)
    sampled = None if k is None else random.Random(seed).sample(list(G.nodes()), k)
    sources = None if sampled is None else [index[v] for v in sampled]
    raw = g.edge_betweenness(weight, sources)
    src, dst, _ = g.edges_in_order()
    assert len(raw) == len(src)
    eb = {(nodes[u], nodes[v]): x for u, v, x in zip(src, dst, raw)}
    eb = _rescale(eb, len(G), normalized=normalized, directed=G.is_directed(), sampled_nodes=sampled)
    if G.is_multigraph():
        eb = _add_edge_keys(G, eb, weight=weight)
    return eb


def variants(H, weight, compare):
    k = min(3, len(H))
    for sample in (None, k):
        for normalized in (True, False):
            expected = nx.edge_betweenness_centrality(H, k=sample, normalized=normalized, weight=weight, seed=7)
            got = native_edge_betweenness(H, k=sample, normalized=normalized, weight=weight, seed=7)
            compare(got, expected)


def exact(got, expected):
    assert bits(got) == bits(expected)


WEIGHTED = [(name, G, kind) for name, G in small_corpus() for kind in ["int", "float", "tiefloat", "zero", "neg"]]


@pytest.mark.parametrize("name,G,kind", WEIGHTED, ids=[f"{c[0]}-{c[2]}" for c in WEIGHTED])
def test_weighted_matches_networkx(name, G, kind):
    # At most 64 sources: one source per chunk. NetworkX adds each credit to
    # the running total; a chunk adds its partial once, which differs only
    # when an undirected edge is credited from both ends in one pass (a zero
    # or negative weight makes each end a predecessor of the other).
    H = with_weights(G, kind, seed=len(G))
    both_ends = not G.is_directed() and kind in ("zero", "neg")
    variants(H, "weight", close if both_ends else exact)


UNWEIGHTED = small_corpus()


@pytest.mark.parametrize("name,G", UNWEIGHTED, ids=[c[0] for c in UNWEIGHTED])
def test_unweighted_close_to_networkx(name, G):
    # Each node collects its dependency in its own row order, not NetworkX's.
    variants(G, None, close)


@pytest.mark.parametrize("weight", [None, "weight"])
@pytest.mark.parametrize("G", [
    nx.les_miserables_graph(),
    nx.gnm_random_graph(120, 500, seed=3, directed=True),
], ids=["lesmis", "gnm120"])
def test_many_sources_close_to_networkx(G, weight):
    # Beyond 64 sources every edge's sum is grouped by chunk.
    H = with_weights(G, "float", seed=1) if weight else G
    close(native_edge_betweenness(H, weight=weight), nx.edge_betweenness_centrality(H, weight=weight))
    close(native_edge_betweenness(H, k=70, weight=weight, seed=11),
          nx.edge_betweenness_centrality(H, k=70, weight=weight, seed=11))


def test_directed_many_sources_one_per_chunk_is_exact():
    H = with_weights(nx.gnm_random_graph(120, 500, seed=3, directed=True), "float", seed=1)
    exact(native_edge_betweenness(H, k=64, weight="weight", seed=5),
          nx.edge_betweenness_centrality(H, k=64, weight="weight", seed=5))


@pytest.mark.parametrize("weight", [None, "weight"])
def test_small_cases(weight):
    g, _, _ = convert(nx.path_graph(3))
    assert g.edge_betweenness(weight) == [4.0, 4.0]
    d, _, _ = convert(nx.path_graph(3, nx.DiGraph()))
    assert d.edge_betweenness(weight) == [2.0, 2.0]
    assert g.edge_betweenness(weight, []) == [0.0, 0.0]
    # Source 0 puts 2.0 on (0, 1) and 1.0 on (1, 2); a repeated source
    # contributes twice.
    assert g.edge_betweenness(weight, [0]) == [2.0, 1.0]
    assert g.edge_betweenness(weight, [0, 2, 0]) == [5.0, 4.0]
    # No edges, no nodes.
    for G in (nx.empty_graph(4), nx.null_graph()):
        assert convert(G)[0].edge_betweenness(weight) == []
    # A self-loop (weight 1) is on no shortest path; the edge order is that of
    # edges_in_order.
    L = nx.Graph([(1, 1), (1, 0), (0, 2)])
    l, nodes, _ = convert(L)
    assert l.edges_in_order()[:2] == ([0, 0, 1], [0, 1, 2])
    assert l.edge_betweenness(weight) == [0.0, 4.0, 4.0]


def test_zero_weight_self_loop_matches_networkx():
    # A zero-weight self-loop makes a node its own predecessor.
    G = nx.DiGraph()
    G.add_weighted_edges_from([(0, 1, 1.0), (1, 1, 0.0), (1, 2, 1.0), (0, 3, 2.0), (3, 2, 0.0), (2, 2, 3.0)])
    for normalized in (True, False):
        exact(native_edge_betweenness(G, normalized=normalized, weight="weight"),
              nx.edge_betweenness_centrality(G, normalized=normalized, weight="weight"))


def test_native_graph_unknown_weight_is_unit_weight():
    edges = [(0, 1), (1, 2), (2, 3), (3, 0), (1, 3), (3, 4)]
    g, nodes, _ = _core.build_native(edges, None, False, "weight")
    G = nx.Graph(edges)
    expected = nx.edge_betweenness_centrality(G, weight="nope", normalized=False)
    src, dst, _ = g.edges_in_order()
    raw = g.edge_betweenness("nope")
    got = _rescale({(nodes[u], nodes[v]): x for u, v, x in zip(src, dst, raw)}, len(G), normalized=False,
                   directed=False)
    exact(got, expected)


def test_errors_in_order():
    g, _, _ = convert(nx.path_graph(3))
    with pytest.raises(IndexError, match="^node index out of range$"):
        g.edge_betweenness(None, [0, 3])
    # A column the graph does not hold is reported before a bad source.
    with pytest.raises(NotImplementedError, match='^edge attribute "w" was not converted$'):
        g.edge_betweenness("w", [3])


THREADS_SCRIPT = """
import networkx as nx
from corpus import convert, with_weights
for G in (nx.gnm_random_graph(300, 1500, seed=5, directed=True), nx.barabasi_albert_graph(300, 3, seed=2)):
    g, _, _ = convert(with_weights(G, "float", seed=2))
    for weight in (None, "weight"):
        print([x.hex() for x in g.edge_betweenness(weight)])
        print([x.hex() for x in g.edge_betweenness(weight, list(range(0, 300, 7)))])
"""


def test_result_independent_of_pool_size():
    one = run_with_threads(THREADS_SCRIPT, 1)
    assert one and one == run_with_threads(THREADS_SCRIPT, 4)
