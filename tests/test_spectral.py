"""Eigenvector and Katz centrality: bit for bit against NetworkX's
eigenvector_centrality and katz_centrality through the mapping a Python
layer uses (None exactly where NetworkX fails to converge), and against a
plain Python model of the iteration for orders NetworkX cannot express
(repeated and missing positions), plus the hypot callback's failure paths."""

import math
import sys

import networkx as nx
import pytest

from tamsel import _core
from corpus import convert, small_corpus, with_weights

COMPENSATED = sys.version_info >= (3, 12)


def neumaier(values):
    """CPython 3.12's float sum(), for running NetworkX as 3.12 would on 3.11."""
    s = c = 0.0
    for x in values:
        t = s + x
        c += (s - t) + x if abs(s) >= abs(x) else (x - t) + s
        s = t
    return s + c if c and math.isfinite(c) else s


def native_eigenvector(G, max_iter=100, tol=1e-6, nstart=None, weight=None, compensated=COMPENSATED):
    """eigenvector_centrality as a Python layer answers it from _core."""
    g, nodes, index = convert(G)
    if nstart is None:
        nstart = {v: 1 for v in G}
    s = sum(nstart.values())
    x0 = [0.0] * len(nodes)
    for k, v in nstart.items():
        x0[index[k]] = v / s
    r = g.eigenvector([index[k] for k in nstart], x0, weight or None, max_iter, tol, math.hypot, compensated)
    if r is None:
        raise nx.PowerIterationFailedConvergence(max_iter)
    return {k: r[index[k]] for k in nstart}


def native_katz(G, alpha=0.1, beta=1.0, max_iter=1000, tol=1e-6, normalized=True, weight=None,
                compensated=COMPENSATED):
    g, nodes, index = convert(G)
    r = g.katz(list(range(len(nodes))), alpha, float(beta), weight, max_iter, tol, compensated)
    if r is None:
        raise nx.PowerIterationFailedConvergence(max_iter)
    if normalized:
        try:
            s = 1.0 / math.hypot(*r)
        except ZeroDivisionError:
            s = 1.0
    else:
        s = 1
    return {v: x * s for v, x in zip(nodes, r)}


def outcome(call):
    """The result as (node, float hex) pairs in order, or the non-convergence."""
    try:
        r = call()
    except nx.PowerIterationFailedConvergence:
        return "no convergence"
    return [(k, v.hex()) for k, v in r.items()]


def named_graphs():
    # karate club and florentine families are in the corpus already.
    return [("lesmis", nx.les_miserables_graph()), ("davis", nx.davis_southern_women_graph())]


GRAPHS = [(name, G) for name, G in small_corpus() + named_graphs() if not G.is_multigraph() and len(G)]
KINDS = [None, "int", "float", "tiefloat", "mixed", "missing"]


def weighted(G, kind):
    if kind is None:
        return G, None
    if G.number_of_edges() and all("weight" in d for *_, d in G.edges(data=True)) and kind == "int":
        return G, "weight"  # the named graphs' own weights
    return with_weights(G, kind, seed=11), "weight"


@pytest.fixture(params=[False, True], ids=["plain", "compensated"])
def sum_flavour(request, monkeypatch):
    """NetworkX's error sum as this interpreter's sum() or as the compensated
    one; the native flag follows."""
    compensated = request.param
    if compensated != COMPENSATED:
        # The flavour this interpreter does not use is checked on fewer kinds.
        request.node.kinds = (None, "float")
        patched = neumaier if compensated else _plain
        monkeypatch.setattr(nx.algorithms.centrality.eigenvector, "sum", patched, raising=False)
        monkeypatch.setattr(nx.algorithms.centrality.katz, "sum", patched, raising=False)
    return compensated


def _plain(values):
    s = 0.0
    for x in values:
        s += x
    return s


@pytest.mark.parametrize("name,G", GRAPHS, ids=[n for n, _ in GRAPHS])
def test_eigenvector_matches_networkx(name, G, sum_flavour, request):
    for kind in getattr(request.node, "kinds", KINDS):
        H, weight = weighted(G, kind)
        for kw in ({}, {"max_iter": 3}, {"tol": 1e-12, "max_iter": 400}):
            expected = outcome(lambda: nx.eigenvector_centrality(H, weight=weight, **kw))
            got = outcome(lambda: native_eigenvector(H, weight=weight, compensated=sum_flavour, **kw))
            assert got == expected, (kind, kw)


@pytest.mark.parametrize("name,G", GRAPHS, ids=[n for n, _ in GRAPHS])
def test_eigenvector_follows_the_start_vector_order(name, G):
    # NetworkX walks the nodes in nstart's key order, which changes the bits.
    nodes = list(G)
    nstart = {v: 1 + (i * 5) % 7 for i, v in enumerate(reversed(nodes))}
    for kind in (None, "float"):
        H, weight = weighted(G, kind)
        expected = outcome(lambda: nx.eigenvector_centrality(H, nstart=nstart, weight=weight, max_iter=300))
        assert outcome(lambda: native_eigenvector(H, nstart=nstart, weight=weight, max_iter=300)) == expected


@pytest.mark.parametrize("name,G", GRAPHS, ids=[n for n, _ in GRAPHS])
def test_katz_matches_networkx(name, G, sum_flavour, request):
    for kind in getattr(request.node, "kinds", KINDS):
        H, weight = weighted(G, kind)
        # alpha 0.1 diverges on the heavier weights: max_iter 100 keeps those short.
        for kw in ({"max_iter": 100}, {"normalized": False, "alpha": 0.02, "beta": 2},
                   {"alpha": 0.3, "max_iter": 20}, {"tol": 1e-12, "beta": 0.5, "alpha": 0.03}):
            expected = outcome(lambda: nx.katz_centrality(H, weight=weight, **kw))
            got = outcome(lambda: native_katz(H, weight=weight, compensated=sum_flavour, **kw))
            assert got == expected, (kind, kw)


def test_non_convergence_cases():
    # katz with alpha 1.0 on a cycle grows without bound; one iteration is
    # too few for eigenvector.
    C = nx.cycle_graph(6)
    assert outcome(lambda: native_katz(C, alpha=1.0)) == "no convergence"
    with pytest.raises(nx.PowerIterationFailedConvergence):
        nx.katz_centrality(C, alpha=1.0)
    K = nx.karate_club_graph()
    assert outcome(lambda: native_eigenvector(K, max_iter=1)) == "no convergence"
    with pytest.raises(nx.PowerIterationFailedConvergence):
        nx.eigenvector_centrality(K, max_iter=1)


def test_hidden_weights_never_converge():
    # NetworkX raises TypeError (x * None); the native NaN weight makes the
    # error NaN, which never passes the test.
    G = nx.karate_club_graph()
    G[0][1]["weight"] = None
    g, nodes, _ = convert(G)
    n = len(nodes)
    assert g.eigenvector(list(range(n)), [1 / n] * n, "weight", 100, 1e-6, math.hypot, False) is None
    assert g.katz(list(range(n)), 0.1, 1.0, "weight", 1000, 1e-6, False) is None
    assert g.eigenvector(list(range(n)), [1 / n] * n, None, 100, 1e-6, math.hypot, False) is not None
    with pytest.raises(TypeError):
        nx.katz_centrality(G, weight="weight")


# ---- the iteration itself, for orders NetworkX cannot express -----------

def model(g, order, weights, max_iter, tol, compensated, x0=None, alpha=None, beta=None, norm=math.hypot):
    """The power iteration in Python floats over g's rows: eigenvector when
    x0 is given, else katz."""
    n = len(g)
    rows = [g.neighbors(v) for v in range(n)]
    limit = len(order) * tol

    def spread(src, dst):
        for v in order:
            for k, t in enumerate(rows[v]):
                dst[t] = weights[v][k] * src[v] + dst[t] if weights else dst[t] + src[v]

    def error(a, b):
        terms = [abs(a[v] - b[v]) for v in order]
        return neumaier(terms) if compensated else _plain(terms)

    if max_iter == 0:
        return None
    x = list(x0) if x0 is not None else [0.0] * n
    for _ in range(max_iter):
        if x0 is not None:
            last = list(x)
            spread(last, x)
            d = float(norm(*[x[v] for v in order]))
            d = 1.0 if d == 0.0 else d
            x = [value / d for value in x]
            if error(x, last) < limit:
                return x
        else:
            new = [0.0] * n
            spread(x, new)
            for v in order:
                new[v] = new[v] * alpha + beta
            if error(new, x) < limit:
                return new
            x = new
    return None


def hexes(v):
    return None if v is None else [x.hex() for x in v]


ORDERS = {
    "repeats": lambda n: [0, 3, 3] + list(range(n)) + [1],
    "missing": lambda n: [v for v in range(n) if v % 3],
    "reversed": lambda n: list(range(n - 1, -1, -1)),
}


@pytest.mark.parametrize("order_name", ORDERS)
@pytest.mark.parametrize("directed", [False, True])
def test_unusual_orders_follow_the_model(order_name, directed):
    G = with_weights(nx.gnp_random_graph(25, 0.2, seed=4, directed=directed), "float", seed=2)
    g, nodes, _ = convert(G)
    n = len(nodes)
    order = ORDERS[order_name](n)
    weights = [[float(G[nodes[v]][nodes[t]]["weight"]) for t in g.neighbors(v)] for v in range(n)]
    x0 = [(1.0 + v % 4) / (2.5 * n) for v in range(n)]
    for w, compensated in ((None, False), ("weight", True)):
        ws = weights if w else None
        for max_iter, tol in ((200, 1e-9), (4, 1e-6)):
            got = g.eigenvector(order, x0, w, max_iter, tol, math.hypot, compensated)
            assert hexes(got) == hexes(model(g, order, ws, max_iter, tol, compensated, x0=x0))
            got = g.katz(order, 0.05, 0.7, w, max_iter, tol, compensated)
            assert hexes(got) == hexes(model(g, order, ws, max_iter, tol, compensated, alpha=0.05, beta=0.7))


def test_compensated_error_sum_decides_convergence():
    # Ten terms of 0.1 sum to 0.9999999999999999 plainly and 1.0 compensated,
    # against a threshold of 10 * 0.1 == 1.0: only the plain sum converges in
    # one iteration.
    g = _core.build_native([], list(range(10)), False, "weight")[0]
    order = list(range(10))
    assert g.katz(order, 0.5, 0.1, None, 1, 0.1, False) == [0.1] * 10
    assert g.katz(order, 0.5, 0.1, None, 1, 0.1, True) is None
    assert g.katz(order, 0.5, 0.1, None, 2, 0.1, True) == [0.1] * 10
    halve = lambda *values: 2.0
    assert g.eigenvector(order, [0.2] * 10, None, 1, 0.1, halve, False) == [0.1] * 10
    assert g.eigenvector(order, [0.2] * 10, None, 1, 0.1, halve, True) is None
    # Exact partial sums: both flavours agree.
    assert g.katz(order, 0.5, 0.25, None, 1, 0.3, True) == g.katz(order, 0.5, 0.25, None, 1, 0.3, False)


def test_edgeless_katz_converges_in_at_most_two_iterations():
    g = _core.build_native([], list(range(4)), True, "weight")[0]
    assert g.katz([0, 2], 0.3, 0.5, None, 2, 1e-3, False) == [0.5, 0.0, 0.5, 0.0]
    assert g.katz([0, 2], 0.3, 0.5, None, 1, 1e-3, False) is None
    assert g.katz([0, 2], 0.3, 1e-4, None, 1, 1e-3, False) == [1e-4, 0.0, 1e-4, 0.0]


class Recorder:
    def __init__(self, result=None, exc=None):
        self.calls, self.result, self.exc = [], result, exc

    def __call__(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        if self.exc is not None:
            raise self.exc
        return self.result if self.result is not None else math.hypot(*args)


def test_hypot_calls():
    G = nx.path_graph(4)
    g, _, _ = convert(G)
    x0 = [0.25] * 4
    # max_iter 0: no call at all, even of something that is not callable.
    rec = Recorder()
    assert g.eigenvector([0, 1, 2, 3], x0, None, 0, 1e-6, rec, False) is None and rec.calls == []
    assert g.eigenvector([0, 1, 2, 3], x0, None, 0, 1e-6, "not callable", False) is None
    assert g.katz([0, 1], 0.1, 1.0, None, 0, 1e-6, False) is None
    # An empty order never converges; hypot() is called with no arguments.
    rec = Recorder()
    assert g.eigenvector([], x0, None, 5, 1e-6, rec, False) is None
    assert rec.calls == [((), {})] * 5
    assert g.katz([], 0.1, 1.0, None, 5, 1e-6, False) is None
    # Positional floats of the order's entries, one call per iteration.
    rec = Recorder()
    r = g.eigenvector([2, 0], x0, None, 1, 10.0, rec, False)
    assert rec.calls == [((0.25, 0.25), {})]  # x = [0.25, 0.75, 0.25, 0.5]: only 0 and 2 spread
    assert r == [v / math.hypot(0.25, 0.25) for v in (0.25, 0.75, 0.25, 0.5)]
    # A zero norm leaves x as spread.
    assert g.eigenvector([0, 1, 2, 3], x0, None, 1, 10.0, lambda *a: 0.0, False) == [0.5, 0.75, 0.75, 0.5]
    # A NaN norm never converges.
    assert g.eigenvector([0, 1, 2, 3], x0, None, 3, 10.0, lambda *a: math.nan, False) is None


class FloatLike:
    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


class BadFloat:
    def __float__(self):
        raise ArithmeticError("no float")


def test_hypot_failures_propagate_unchanged():
    g, _, _ = convert(nx.path_graph(4))
    x0 = [0.25] * 4
    err = ValueError("hypot failed")
    with pytest.raises(ValueError) as info:
        g.eigenvector([0, 1, 2, 3], x0, None, 10, 1e-6, Recorder(exc=err), False)
    assert info.value is err and not getattr(err, "__notes__", None)
    with pytest.raises(TypeError):
        g.eigenvector([0, 1, 2, 3], x0, None, 10, 1e-6, "not callable", False)
    with pytest.raises(TypeError):
        g.eigenvector([0, 1, 2, 3], x0, None, 10, 1e-6, lambda *a: "1.0", False)
    with pytest.raises(ArithmeticError, match="no float"):
        g.eigenvector([0, 1, 2, 3], x0, None, 10, 1e-6, lambda *a: BadFloat(), False)
    # A result with a float conversion is accepted.
    assert g.eigenvector([0, 1, 2, 3], x0, None, 1, 10.0, lambda *a: FloatLike(2.0), False) == \
        [0.25, 0.375, 0.375, 0.25]


def test_argument_checks_in_order():
    g, _, _ = convert(nx.path_graph(4))
    with pytest.raises(IndexError, match="node index out of range"):
        g.eigenvector([0, 4], [0.0], None, 10, 1e-6, math.hypot, False)
    with pytest.raises(ValueError, match="x0 must have one value per node"):
        g.eigenvector([0, 1], [0.25] * 3, "zz", 10, 1e-6, math.hypot, False)
    with pytest.raises(NotImplementedError, match='edge attribute "zz" was not converted'):
        g.eigenvector([0, 1], [0.25] * 4, "zz", 10, 1e-6, math.hypot, False)
    with pytest.raises(IndexError):
        g.katz([5], 0.1, 1.0, "zz", 10, 1e-6, False)


def test_native_graph_unknown_weight_is_unit():
    edges = [(0, 1, 2.0), (1, 2, 3.0), (2, 0, 0.5), (2, 3, 1.0)]
    g = _core.build_native(edges, None, True, "weight")[0]
    order = list(range(4))
    assert g.katz(order, 0.1, 1.0, "other", 1000, 1e-9, False) == g.katz(order, 0.1, 1.0, None, 1000, 1e-9, False)
    assert g.katz(order, 0.1, 1.0, "weight", 1000, 1e-9, False) != g.katz(order, 0.1, 1.0, None, 1000, 1e-9, False)
    x0 = [0.25] * 4
    assert g.eigenvector(order, x0, "other", 100, 1e-6, math.hypot, False) == \
        g.eigenvector(order, x0, None, 100, 1e-6, math.hypot, False)
