"""Harmonic centrality against NetworkX's harmonic_centrality: the sums and
masks of CoreGraph.harmonic mapped back to NetworkX's dict, compared float
for float (and int 0 for unreached nodes) when NetworkX keeps the roles, to
1e-12 when it exchanges them and sums in another order."""

import math

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, run_with_threads, small_corpus, with_weights

CONTRADICTION = ("Contradictory paths found:", "negative weights?")


def native_harmonic(G, nbunch=None, distance=None, sources=None):
    """harmonic_centrality(G, nbunch, distance, sources) through CoreGraph.harmonic,
    always crediting the reached node (the same terms when NetworkX exchanges
    the roles, added in another order)."""
    g, nodes, index = convert(G)
    nb = set(G.nbunch_iter(nbunch) if nbunch is not None else G.nodes)
    src = set(G.nbunch_iter(sources) if sources is not None else G.nodes)
    sums, mask = g.harmonic([index[v] for v in src], [v in nb for v in nodes], distance)
    by_node = {v: (s if m else 0) for v, s, m in zip(nodes, sums, mask)}
    return {u: by_node[u] for u in nb}


def outcome(fn):
    try:
        return fn()
    except ValueError as e:
        return ("raised", e.args)


def role_cases(G):
    """(nbunch, sources) pairs: all, fewer sources than nodes of interest, and
    fewer nodes of interest (NetworkX then searches from them)."""
    nodes = list(G)
    return [(None, None), (None, nodes[::3]), (nodes[1::4], nodes[::5]), (nodes[:2], None)]


KINDS = [None, "int", "float", "tiefloat", "zero", "neg"]
CASES = [(name, G, kind) for name, G in small_corpus() for kind in KINDS]


@pytest.mark.parametrize("name,G,kind", CASES, ids=[f"{c[0]}-{c[2]}" for c in CASES])
def test_matches_networkx(name, G, kind):
    H = G if kind is None else with_weights(G, kind, seed=len(G))
    distance = None if kind is None else "weight"
    for nbunch, sources in role_cases(H):
        exchanged = len(set(nbunch if nbunch is not None else H)) < len(set(sources if sources is not None else H))
        if exchanged and kind == "neg":
            continue  # NetworkX's searches start elsewhere and meet other contradictions
        expected = outcome(lambda: nx.harmonic_centrality(H, nbunch, distance, sources))
        got = outcome(lambda: native_harmonic(H, nbunch, distance, sources))
        if isinstance(expected, tuple) or not exchanged:
            assert repr(got) == repr(expected), (nbunch, sources)
        else:
            assert list(got) == list(expected)
            assert all(math.isclose(got[u], expected[u], rel_tol=1e-12) for u in got)


def test_small_cases():
    g, _, _ = convert(nx.path_graph(3))
    assert g.harmonic([0, 1, 2], [True] * 3) == ([1.5, 2.0, 1.5], [True, True, True])
    d, _, _ = convert(nx.path_graph(3, nx.DiGraph()))
    assert d.harmonic([0, 1, 2], [True] * 3) == ([0.0, 1.0, 1.5], [False, True, True])
    # A node outside in_nbunch keeps 0.0 and False; a repeated source adds twice.
    for weight in ("weight", None):
        assert d.harmonic([0, 0], [True, False, True], weight) == ([0.0, 0.0, 1.0], [False, False, True])
    assert d.harmonic([], [True] * 3) == ([0.0] * 3, [False] * 3)
    assert convert(nx.null_graph())[0].harmonic([], []) == ([], [])
    # Reached only through a zero-weight edge: distance 0.0, no term.
    Z = nx.DiGraph()
    Z.add_weighted_edges_from([(0, 1, 0.0), (1, 2, 2.0)])
    assert convert(Z)[0].harmonic([0], [True] * 3, "weight") == ([0.0, 0.0, 0.5], [False, False, True])


def test_checks_in_order():
    g, _, _ = convert(nx.path_graph(3))
    with pytest.raises(IndexError, match="^node index out of range$"):
        g.harmonic([3], [True])
    with pytest.raises(ValueError, match="^in_nbunch must have one value per node$"):
        g.harmonic([0], [True], "nope")
    with pytest.raises(NotImplementedError, match='^edge attribute "nope" was not converted$'):
        g.harmonic([0], [True] * 3, "nope")
    with pytest.raises(TypeError):
        g.harmonic([0], "abc")


def test_contradiction_fails_the_call():
    G = nx.DiGraph()
    G.add_weighted_edges_from([(0, 1, 2.0), (0, 2, 1.0), (1, 2, -3.0), (3, 4, 1.0)])
    g, _, _ = convert(G)
    with pytest.raises(ValueError) as err:
        g.harmonic([3, 0, 4], [True] * 5, "weight")
    assert err.value.args == CONTRADICTION
    assert g.harmonic([3, 4], [True] * 5, "weight") == ([0.0, 0.0, 0.0, 0.0, 1.0], [False] * 4 + [True])


def test_native_graph_unknown_weight_is_unit():
    edges = [(0, 1), (1, 2), (2, 0), (2, 3), (4, 3)]
    g, _, _ = _core.build_native(edges, None, True, "weight")
    assert g.harmonic([0, 1, 2, 3, 4], [True] * 5, "nope") == g.harmonic([0, 1, 2, 3, 4], [True] * 5)


THREADS_SCRIPT = """
import networkx as nx
from corpus import convert, with_weights
G = with_weights(nx.gnm_random_graph(400, 2000, seed=5, directed=True), "float", seed=2)
g, _, _ = convert(G)
n = len(g)
for weight in (None, "weight"):
    sums, mask = g.harmonic(list(range(n)) + list(range(0, n, 3)), [i % 5 != 0 for i in range(n)], weight)
    print([x.hex() for x in sums], mask)
"""


def test_result_independent_of_pool_size():
    one = run_with_threads(THREADS_SCRIPT, 1)
    assert one and one == run_with_threads(THREADS_SCRIPT, 4)
