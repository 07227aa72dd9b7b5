"""Node betweenness against NetworkX's betweenness_centrality: the raw sums,
rescaled with NetworkX's own _rescale, compared float for float."""

import random

import networkx as nx
import pytest
from networkx.algorithms.centrality.betweenness import _rescale

from tamsel import _core
from corpus import assert_close as close, bits, convert, run_with_threads, small_corpus, with_weights

WEIGHT_KINDS = [None, "int", "float", "tiefloat", "zero", "neg"]


def native_betweenness(G, k=None, normalized=True, weight=None, endpoints=False, seed=None):
    """betweenness_centrality(G, ...) computed through CoreGraph.betweenness."""
    g, nodes, index = convert(G)
    if k == len(G):
        k = None
    sampled = None if k is None else random.Random(seed).sample(list(G.nodes()), k)
    sources = None if sampled is None else [index[v] for v in sampled]
    raw = g.betweenness(weight, endpoints, sources)
    return _rescale(dict(zip(nodes, raw)), len(G), normalized=normalized, directed=G.is_directed(),
                    endpoints=endpoints, sampled_nodes=sampled)


CASES = [(name, G, kind) for name, G in small_corpus() for kind in WEIGHT_KINDS]


@pytest.mark.parametrize("name,G,kind", CASES, ids=[f"{c[0]}-{c[2]}" for c in CASES])
def test_matches_networkx_exactly(name, G, kind):
    # Every corpus graph has at most 64 nodes, so each chunk holds one source
    # and every sum is NetworkX's own left-to-right sum over the sources.
    H = G if kind is None else with_weights(G, kind, seed=len(G))
    weight = None if kind is None else "weight"
    k = min(3, len(H))
    for endpoints in (False, True):
        for sample in (None, k):
            for normalized in (True, False):
                expected = nx.betweenness_centrality(H, k=sample, normalized=normalized, weight=weight,
                                                     endpoints=endpoints, seed=7)
                got = native_betweenness(H, k=sample, normalized=normalized, weight=weight,
                                         endpoints=endpoints, seed=7)
                assert bits(got) == bits(expected), (endpoints, sample, normalized)


@pytest.mark.parametrize("weight", [None, "weight"])
@pytest.mark.parametrize("G", [
    nx.les_miserables_graph(),
    nx.gnm_random_graph(150, 600, seed=3, directed=True),
    nx.barabasi_albert_graph(200, 3, seed=4),
], ids=["lesmis", "gnm150", "ba200"])
def test_many_sources_close_to_networkx(G, weight):
    # Beyond 64 sources the per-node sums are grouped by chunk.
    H = with_weights(G, "float", seed=1) if weight else G
    for endpoints in (False, True):
        expected = nx.betweenness_centrality(H, weight=weight, endpoints=endpoints, normalized=False)
        close(native_betweenness(H, weight=weight, endpoints=endpoints, normalized=False), expected)
    expected = nx.betweenness_centrality(H, k=70, weight=weight, seed=11)
    close(native_betweenness(H, k=70, weight=weight, seed=11), expected)
    # 64 sources still run one per chunk: exact.
    for endpoints in (False, True):
        expected = nx.betweenness_centrality(H, k=64, weight=weight, endpoints=endpoints, seed=5)
        assert bits(native_betweenness(H, k=64, weight=weight, endpoints=endpoints, seed=5)) == bits(expected)


def test_small_cases():
    g, _, _ = convert(nx.path_graph(3))
    assert g.betweenness() == [0.0, 2.0, 0.0]
    assert g.betweenness(endpoints=True) == [4.0, 6.0, 4.0]
    assert g.betweenness("weight", True, []) == [0.0, 0.0, 0.0]
    # Each source s adds the number of nodes it reaches to itself, 1.0 more to
    # each reached node; a source reaching nothing adds 0.0.
    d, _, _ = convert(nx.DiGraph([(0, 1), (1, 2), (3, 3)]))
    assert d.betweenness(endpoints=True, sources=[0]) == [2.0, 2.0, 1.0, 0.0]
    assert d.betweenness(endpoints=True, sources=[3]) == [0.0, 0.0, 0.0, 0.0]
    empty, _, _ = convert(nx.null_graph())
    assert empty.betweenness() == []
    assert empty.betweenness("weight", True, []) == []


@pytest.mark.parametrize("weight", [None, "weight"])
def test_duplicate_sources_count_twice(weight):
    g, _, _ = convert(with_weights(nx.karate_club_graph(), "int"))
    once = g.betweenness(weight, False, [5, 0])
    assert g.betweenness(weight, False, [5, 0, 5, 0]) == [x + x for x in once]


def test_zero_weight_self_loop_matches_networkx():
    G = nx.Graph()
    G.add_weighted_edges_from([(0, 1, 1.0), (1, 1, 0.0), (1, 2, 1.0), (0, 3, 2.0), (3, 2, 0.0), (2, 2, 3.0)])
    for endpoints in (False, True):
        expected = nx.betweenness_centrality(G, weight="weight", endpoints=endpoints, normalized=False)
        assert bits(native_betweenness(G, weight="weight", endpoints=endpoints, normalized=False)) == bits(expected)


def test_native_graph_unknown_weight_is_unit_weight():
    edges = [(0, 1), (1, 2), (2, 3), (3, 0), (1, 3), (3, 4)]
    g, nodes, _ = _core.build_native(edges, None, False, "weight")
    G = nx.Graph()
    G.add_nodes_from(nodes)
    G.add_edges_from(edges)
    expected = nx.betweenness_centrality(G, weight="nope", normalized=False)
    raw = g.betweenness("nope")
    assert bits(_rescale(dict(zip(nodes, raw)), len(G), normalized=False, directed=False,
                         endpoints=False)) == bits(expected)


def test_argument_errors():
    g, _, _ = convert(nx.path_graph(3))
    with pytest.raises(IndexError, match="^node index out of range$"):
        g.betweenness(sources=[0, 3])
    # A column the graph does not hold is reported before a bad source.
    with pytest.raises(NotImplementedError, match='^edge attribute "w" was not converted$'):
        g.betweenness("w", False, [3])
    with pytest.raises(TypeError) as err:
        g.betweenness(None, 1)
    assert err.value.__notes__ == ["while processing 'endpoints'"]
    with pytest.raises(OverflowError):
        g.betweenness(sources=[-1])
    with pytest.raises(TypeError):
        g.betweenness(None, False, [0], 1)


THREADS_SCRIPT = """
import networkx as nx
from corpus import convert, with_weights
G = with_weights(nx.gnm_random_graph(400, 2000, seed=5, directed=True), "float", seed=2)
g, _, _ = convert(G)
for weight in (None, "weight"):
    for endpoints in (False, True):
        print([x.hex() for x in g.betweenness(weight, endpoints)])
        print([x.hex() for x in g.betweenness(weight, endpoints, list(range(0, 400, 3)))])
"""


def test_result_independent_of_pool_size():
    one = run_with_threads(THREADS_SCRIPT, 1)
    assert one and one == run_with_threads(THREADS_SCRIPT, 4)
