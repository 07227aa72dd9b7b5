"""PageRank: bit for bit against a plain Python evaluation of the same power
iteration over the graph's rows, and close to nx.pagerank (scipy)."""

import math

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, run_with_threads, small_corpus, with_weights


def reference(G, g, nodes, alpha=0.85, personalization=None, max_iter=100, tol=1e-6, nstart=None,
              weight=None, dangling=None, return_previous=False):
    """The iteration in Python floats: out-weights in row order, x @ A over the
    reverse rows in row order, every sum left to right from -0.0."""
    n = len(nodes)
    if n == 0:
        return []

    def cost(u, v):
        if weight is None:
            return 1.0
        d = G[nodes[u]][nodes[v]]
        if G.is_multigraph():
            return float(min(e.get(weight, 1) for e in d.values()))
        return float(d.get(weight, 1))

    def normalized(v):
        s = -0.0
        for x in v:
            s += x
        return [x / s for x in v]

    inverse = [0.0] * n
    dangling_nodes = []
    for u in range(n):
        s = -0.0
        for v in g.neighbors(u):
            s += cost(u, v)
        if not g.neighbors(u) or s == 0.0:
            dangling_nodes.append(u)
        else:
            inverse[u] = 1.0 / s
    rows = [g.predecessors(v) if g.directed else g.neighbors(v) for v in range(n)]
    W = [[inverse[u] * cost(u, v) for u in rows[v]] for v in range(n)]
    x = normalized(nstart) if nstart is not None else [1.0 / n] * n
    p = normalized(personalization) if personalization is not None else [1.0 / n] * n
    dw = normalized(dangling) if dangling is not None else p
    for _ in range(max_iter):
        D = -0.0
        for j in dangling_nodes:
            D += x[j]
        new = []
        for i in range(n):
            s = -0.0  # -0.0 + a == a: the first product starts the sum
            for u, w in zip(rows[i], W[i]):
                s += x[u] * w
            new.append((1.0 - alpha) * p[i] + (s + D * dw[i]) * alpha)
        err = -0.0
        for a, b in zip(new, x):
            err += abs(a - b)
        previous, x = x, new
        if err < tol * n:
            return previous if return_previous else x
    return None


def bits(v):
    return None if v is None else [x.hex() for x in v]


def vector(nodes, seed, zero_every=4):
    return [0.0 if i % zero_every == 1 else 1.0 + ((i * 7 + seed) % 5) for i in range(len(nodes))]


CASES = [(name, G, kind) for name, G in small_corpus() for kind in (None, "int", "float", "mixed", "missing")]


@pytest.mark.parametrize("name,G,kind", CASES, ids=[f"{c[0]}-{c[2]}" for c in CASES])
def test_matches_python_iteration_bit_for_bit(name, G, kind):
    H = G if kind is None else with_weights(G, kind, seed=3)
    weight = None if kind is None else "weight"
    g, nodes, _ = convert(H)
    variants = [
        {},
        {"alpha": 0.6, "tol": 1e-10, "max_iter": 500},
        {"personalization": vector(nodes, 1), "dangling": vector(nodes, 2, 3)},
        {"nstart": vector(nodes, 4), "return_previous": True},
        {"max_iter": 3},
    ]
    for extra in variants:
        kw = dict(alpha=0.85, personalization=None, max_iter=100, tol=1e-6, nstart=None, weight=weight,
                  dangling=None)
        kw.update(extra)
        expected = reference(H, g, nodes, **kw)
        assert bits(g.pagerank(**kw)) == bits(expected), extra


SIMPLE = [(name, G) for name, G in small_corpus() if not G.is_multigraph()]


@pytest.mark.parametrize("name,G", SIMPLE, ids=[c[0] for c in SIMPLE])
@pytest.mark.parametrize("kind", [None, "float"])
def test_close_to_networkx(name, G, kind):
    H = G if kind is None else with_weights(G, kind, seed=5)
    weight = None if kind is None else "weight"
    g, nodes, _ = convert(H)
    for personalization in (None, {v: i % 3 + 1 for i, v in enumerate(nodes)}):
        try:
            expected = nx.pagerank(H, personalization=personalization, weight=weight)
        except nx.PowerIterationFailedConvergence:
            expected = None
        pers = None if personalization is None else [float(personalization[v]) for v in nodes]
        got = g.pagerank(0.85, pers, 100, 1e-6, None, weight, None)
        if expected is None or got is None:
            assert expected is None and got is None
            continue
        assert list(expected) == nodes
        for v, score in zip(nodes, got):
            assert math.isclose(score, expected[v], rel_tol=1e-9), v


def test_small_cases():
    empty, _, _ = convert(nx.null_graph())
    assert empty.pagerank(0.85, None, 0, 1e-6, None, None, None) == []
    with pytest.raises(ValueError, match="^vector length must equal the node count$"):
        empty.pagerank(0.85, [1.0], 100, 1e-6, None, None, None)
    with pytest.raises(NotImplementedError, match='^edge attribute "w" was not converted$'):
        empty.pagerank(0.85, None, 100, 1e-6, None, "w", None)

    g, nodes, _ = convert(nx.DiGraph([(0, 1), (1, 2), (2, 0), (2, 3)]))
    assert g.pagerank(0.85, None, 0, 1e-6, None, None, None) is None
    # Converging in the first iteration returns the start vector itself.
    assert g.pagerank(0.85, None, 100, 10.0, [1.0, 1.0, 2.0, 0.0], None, None, True) == [0.25, 0.25, 0.5, 0.0]
    # A personalization summing to zero iterates into NaN: no convergence.
    assert g.pagerank(0.85, [0.0] * 4, 100, 1e-6, None, None, None) is None

    # No edges: every node dangling, x_new[i] = (1 - alpha) p[i] + (D dw[i]) alpha.
    e, _, _ = convert(nx.empty_graph(3))
    D = 1 / 3 + 1 / 3 + 1 / 3
    assert e.pagerank(0.5, [1.0, 2.0, 1.0], 1, 10.0, None, None, None) == [
        0.5 * p + (D * p) * 0.5 for p in (0.25, 0.5, 0.25)]


def test_zero_and_hidden_weights():
    # Node 0's out-edges all weigh 0.0: it is dangling although it has slots.
    G = nx.DiGraph()
    G.add_weighted_edges_from([(0, 1, 0.0), (0, 2, 0.0), (1, 2, 1.0), (2, 0, 2.0), (2, 1, 0.5)])
    g, nodes, _ = convert(G)
    got = g.pagerank(0.85, None, 100, 1e-6, None, "weight", None)
    assert bits(got) == bits(reference(G, g, nodes, weight="weight"))
    G[1][2]["weight"] = None
    g, _, _ = convert(G)
    assert g.pagerank(0.85, None, 100, 1e-6, None, "weight", None) is None


def test_native_graph_unknown_weight_is_unit_weight():
    g, _, _ = _core.build_native([(0, 1), (1, 2), (2, 0), (2, 3)], None, True, "weight")
    assert g.pagerank(0.85, None, 100, 1e-6, None, "nope", None) == g.pagerank(0.85, None, 100, 1e-6, None, None,
                                                                               None)


def test_argument_errors():
    g, _, _ = convert(nx.path_graph(3))
    with pytest.raises(TypeError) as err:
        g.pagerank(0.85, "abc", 100, 1e-6, None, None, None)
    assert err.value.__notes__ == ["while processing 'personalization'"]
    # Vector lengths are checked before the weight column.
    with pytest.raises(ValueError, match="^vector length must equal the node count$"):
        g.pagerank(0.85, None, 100, 1e-6, None, "w", [1.0])
    with pytest.raises(NotImplementedError):
        g.pagerank(0.85, None, 100, 1e-6, None, "w", None)
    with pytest.raises(OverflowError):
        g.pagerank(0.85, None, -1, 1e-6, None, None, None)
    with pytest.raises(TypeError):
        g.pagerank(0.85, None, 100, 1e-6, None, None)


def large_graph(n):
    return with_weights(nx.gnm_random_graph(n, 2 * n, seed=9, directed=True), "float", seed=9)


@pytest.mark.parametrize("n", [19999, 20000])
def test_parallel_threshold(n):
    # Below 20000 nodes the node loop runs on the calling thread, from 20000
    # on the pool; both give the sequential values.
    G = large_graph(n)
    g, nodes, _ = convert(G)
    for weight in (None, "weight"):
        expected = reference(G, g, nodes, weight=weight, tol=1e-4)
        assert bits(g.pagerank(0.85, None, 100, 1e-4, None, weight, None)) == bits(expected)


THREADS_SCRIPT = """
import networkx as nx
from corpus import convert, with_weights
G = with_weights(nx.gnm_random_graph(20000, 40000, seed=1, directed=True), "float", seed=1)
g, _, _ = convert(G)
for weight in (None, "weight"):
    print([x.hex() for x in g.pagerank(0.85, None, 100, 1e-9, None, weight, None)])
"""


def test_result_independent_of_pool_size():
    one = run_with_threads(THREADS_SCRIPT, 1)
    assert one and one == run_with_threads(THREADS_SCRIPT, 4)
