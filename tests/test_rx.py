"""Graphs in rustworkx order (build_rx) and the rx_ searches against
rustworkx 0.18.1 itself: the same edge lists, parallel edges and self-loops
included, through build_rx and through PyDiGraph/PyGraph."""

import copy
import math
import pickle
import random

import pytest

rx = pytest.importorskip("rustworkx")

from corpus import assert_call_fails  # noqa: E402
from tamsel import _core  # noqa: E402

NAN = math.nan


def edge_lists():
    """(name, n, src, dst, costs): random lists with parallel edges and
    self-loops, some acyclic (u < v) so that toposort has an answer."""
    out = []
    for seed in range(60):
        r = random.Random(seed)
        n = r.randint(1, 14)
        m = r.randint(0, 3 * n)
        pairs = [(r.randrange(n), r.randrange(n)) for _ in range(m)]
        if seed % 3 == 0:
            pairs = [(min(u, v), max(u, v)) for u, v in pairs if u != v]
        pairs += pairs[: r.randint(0, 3)]  # parallel edges
        costs = [r.choice([0.0, 0.5, 1.0, 1.5, 2.0, 3.25, r.random() * 4]) for _ in pairs]
        out.append((f"seed{seed}", n, [u for u, _ in pairs], [v for _, v in pairs], costs))
    out.append(("empty", 0, [], [], []))
    out.append(("isolated", 4, [], [], []))
    return out


LISTS = edge_lists()
IDS = [c[0] for c in LISTS]


def rx_graph(n, directed, src, dst, costs):
    G = rx.PyDiGraph() if directed else rx.PyGraph()
    G.add_nodes_from(range(n))
    G.add_edges_from(list(zip(src, dst, costs)))
    return G


def rx_row(G, v):
    """rustworkx's neighbour order of v, one entry per edge."""
    if isinstance(G, rx.PyDiGraph):
        return list(G.successor_indices(v))
    return [b if a == v else a for a, b in (G.get_edge_endpoints_by_index(e) for e in G.incident_edges(v))]


@pytest.mark.parametrize("name,n,src,dst,costs", LISTS, ids=IDS)
@pytest.mark.parametrize("directed", [True, False], ids=["directed", "undirected"])
def test_rows_match_rustworkx(name, n, src, dst, costs, directed):
    G = rx_graph(n, directed, src, dst, costs)
    g = _core.build_rx(n, directed, src, dst, costs)
    assert len(g) == n and g.directed is directed and not g.is_native()
    for v in range(n):
        assert g.neighbors(v) == rx_row(G, v), v
        if directed:
            assert g.predecessors(v) == list(G.predecessor_indices(v)), v


@pytest.mark.parametrize("name,n,src,dst,costs", LISTS, ids=IDS)
def test_scc_and_toposort_match_rustworkx(name, n, src, dst, costs):
    G = rx_graph(n, True, src, dst, costs)
    g = _core.build_rx(n, True, src, dst)
    assert g.rx_scc() == [list(c) for c in rx.strongly_connected_components(G)]
    try:
        expected = list(rx.topological_sort(G))
    except rx.DAGHasCycle:
        expected = None
    assert g.rx_toposort() == expected


def rx_lengths(G, source, goal=None):
    fn = rx.digraph_dijkstra_shortest_path_lengths if isinstance(G, rx.PyDiGraph) \
        else rx.graph_dijkstra_shortest_path_lengths
    return dict(fn(G, source, edge_cost_fn=float, goal=goal))


def native_lengths(g, source, goal=None):
    r = g.rx_dijkstra(source, goal)
    if goal is not None:
        return {goal: r[goal]} if r[goal] == r[goal] else {}
    return {i: d for i, d in enumerate(r) if i != source and d == d}


@pytest.mark.parametrize("name,n,src,dst,costs", LISTS, ids=IDS)
@pytest.mark.parametrize("directed", [True, False], ids=["directed", "undirected"])
def test_dijkstra_matches_rustworkx(name, n, src, dst, costs, directed):
    G = rx_graph(n, directed, src, dst, costs)
    g = _core.build_rx(n, directed, src, dst, costs)
    for s in range(n):
        assert native_lengths(g, s) == rx_lengths(G, s), s
        goal = (s * 7 + 3) % n
        assert native_lengths(g, s, goal) == rx_lengths(G, s, goal), (s, goal)


def test_dijkstra_reports_inf_for_nodes_reached_only_at_inf():
    src, dst, costs = [0, 1, 0, 3], [1, 2, 3, 2], [math.inf, 1.0, 2.0, math.inf]
    for directed in (True, False):
        G = rx_graph(4, directed, src, dst, costs)
        g = _core.build_rx(4, directed, src, dst, costs)
        assert native_lengths(g, 0) == rx_lengths(G, 0)
        assert native_lengths(g, 0, 2) == rx_lengths(G, 0, 2)
    g = _core.build_rx(4, True, src, dst, costs)
    assert g.rx_dijkstra(0) == [0.0, math.inf, math.inf, 2.0]


@pytest.mark.parametrize("bad,message", [(NAN, "NaN weights not supported."),
                                         (-1.5, "Negative weights not supported."),
                                         (-math.inf, "Negative weights not supported.")])
@pytest.mark.parametrize("directed", [True, False])
def test_bad_costs_raise_like_rustworkx(bad, message, directed):
    # The bad cost leads to a node not yet settled: both raise alike.
    src, dst, costs = [0, 1, 2], [1, 2, 3], [1.0, bad, 1.0]
    G = rx_graph(4, directed, src, dst, costs)
    with pytest.raises(ValueError) as expected:
        rx_lengths(G, 0)
    assert str(expected.value) == message
    g = _core.build_rx(4, directed, src, dst, costs)
    assert_call_fails(lambda: g.rx_dijkstra(0), ValueError, message)
    # A search that never scans the bad slot: from 2 (directed), or one that
    # stops at its goal before scanning it.
    if directed:
        assert repr(g.rx_dijkstra(2)) == repr([NAN, NAN, 0.0, 1.0])
    assert g.rx_dijkstra(0, 1)[:2] == [0.0, 1.0]


def test_every_scanned_cost_is_tested():
    # Costs on slots into settled nodes are tested too, where rustworkx
    # skips the slot before evaluating its cost; and -0.0 is a valid cost,
    # where rustworkx refuses every negative-signed value.
    for directed, src, dst, costs, message in [
            (True, [0, 1], [1, 0], [1.0, NAN], "NaN weights not supported."),
            (True, [0, 1], [1, 0], [1.0, -2.0], "Negative weights not supported."),
    ]:
        g = _core.build_rx(2, directed, src, dst, costs)
        assert_call_fails(lambda: g.rx_dijkstra(0), ValueError, message)
        assert rx_lengths(rx_graph(2, directed, src, dst, costs), 0) == {1: 1.0}
    src, dst, costs = [0, 1], [1, 2], [-0.0, -0.0]
    assert repr(_core.build_rx(3, True, src, dst, costs).rx_dijkstra(0)) == repr([0.0, 0.0, 0.0])
    with pytest.raises(ValueError, match="Negative weights not supported."):
        rx_lengths(rx_graph(3, True, src, dst, costs), 0)


def test_dijkstra_cases():
    g = _core.build_rx(3, True, [0, 1], [1, 2], costs=[1.5, 2.0])
    assert g.rx_dijkstra(0) == [0.0, 1.5, 3.5]
    r = g.rx_dijkstra(0, goal=1)
    assert r[:2] == [0.0, 1.5] and math.isnan(r[2])
    r = g.rx_dijkstra(2)
    assert math.isnan(r[0]) and math.isnan(r[1]) and r[2] == 0.0
    assert g.rx_dijkstra(0, 3) == g.rx_dijkstra(0, 2**64 - 1) == [0.0, 1.5, 3.5]  # never matches
    assert_call_fails(lambda: g.rx_dijkstra(3), IndexError, "node index out of range")
    # Ties leave the heap in push order: 1 and 2 at 1.0, then 3 through 1.
    g = _core.build_rx(4, True, [0, 0, 1, 2], [2, 1, 3, 3], [1.0, 1.0, 1.0, 1.0])
    assert g.rx_dijkstra(0) == [0.0, 1.0, 1.0, 2.0]


def test_dijkstra_cost_column():
    unweighted = _core.build_rx(2, True, [0], [1])
    assert_call_fails(lambda: unweighted.rx_dijkstra(0), NotImplementedError,
                      'edge attribute "__rx_cost__" was not converted')
    g, _, _ = _core.build_native([(0, 1), (1, 2)], None, True, "w")
    assert g.rx_dijkstra(0) == [0.0, 1.0, 2.0]  # unit costs
    empty = _core.build_rx(3, True, [], [], [])
    assert empty.weight_info("__rx_cost__") == (False, False)
    assert empty.rx_dijkstra(1)[1] == 0.0


def test_build_cases():
    g = _core.build_rx(3, True, [0, 0, 1], [1, 2, 2], [5.0, 7.0, 9.0])
    assert [g.neighbors(v) for v in range(3)] == [[2, 1], [2], []]
    assert [g.predecessors(v) for v in range(3)] == [[], [0], [1, 0]]
    # Cost flags are false whatever the costs: int-valued ones included.
    assert g.weight_info("__rx_cost__") == (False, False)
    assert not g.weight_mixed("__rx_cost__")
    assert _core.build_rx(2, True, [0], [1], [NAN]).weight_info("__rx_cost__") == (False, False)
    u = _core.build_rx(3, False, [0, 1], [1, 2])
    assert [u.neighbors(v) for v in range(3)] == [[1], [2, 0], [1]]
    loop = _core.build_rx(1, False, [0], [0])
    assert loop.neighbors(0) == [0] and loop.degrees() == [2]
    diloop = _core.build_rx(1, True, [0], [0])
    assert diloop.neighbors(0) == [0] and diloop.predecessors(0) == [0]
    assert len(_core.build_rx(0, True, [], [])) == 0
    assert _core.build_rx(5, False, [], []).connected_components() == [[0], [1], [2], [3], [4]]


@pytest.mark.parametrize("args,message", [
    ((3, True, [0, 1], [1]), "edge arrays differ in length"),
    ((3, True, [0], [1, 2]), "edge arrays differ in length"),
    ((3, True, [0, 1], [1, 2], [1.0]), "edge arrays differ in length"),
    ((3, True, [0], [1], []), "edge arrays differ in length"),
    ((3, True, [0], [3]), "edge endpoint out of range"),
    ((3, True, [4], [0]), "edge endpoint out of range"),
    ((0, False, [0], [0]), "edge endpoint out of range"),
    # Both lists out of range, and a length error first.
    ((3, True, [0, 5], [7, 0]), "edge endpoint out of range"),
    ((3, True, [5], [7, 0]), "edge arrays differ in length"),
])
def test_build_errors(args, message):
    assert_call_fails(lambda: _core.build_rx(*args), ValueError, message)


def test_node_counts_beyond_32_bits_are_refused():
    for n in (2**32, 2**32 + 1, 2**64 - 1):
        with pytest.raises(ValueError, match="node count"):
            _core.build_rx(n, True, [], [])
    # 2^32 - 1 nodes pass the count check (the endpoint check refuses here
    # before anything is built).
    with pytest.raises(ValueError, match="edge endpoint out of range"):
        _core.build_rx(2**32 - 1, True, [0], [2**32 - 1])


@pytest.mark.parametrize("directed", [True, False])
@pytest.mark.parametrize("with_costs", [True, False])
def test_pickle_deepcopy_and_bytes_round_trip(directed, with_costs):
    _, n, src, dst, costs = LISTS[4]
    g = _core.build_rx(n, directed, src, dst, costs if with_costs else None)
    data = g.__reduce__()[1][0]
    for h in (pickle.loads(pickle.dumps(g)), copy.deepcopy(g), _core._core_graph_from_bytes(data)):
        assert h.__reduce__()[1][0] == data
        assert h.directed is directed and not h.is_native()
        assert [h.neighbors(v) for v in range(n)] == [g.neighbors(v) for v in range(n)]
        assert [h.predecessors(v) for v in range(n)] == [g.predecessors(v) for v in range(n)]
        assert h.rx_scc() == g.rx_scc() and h.rx_toposort() == g.rx_toposort()
        if with_costs:
            assert h.weight_info("__rx_cost__") == (False, False)
            assert repr([h.rx_dijkstra(s) for s in range(n)]) == repr([g.rx_dijkstra(s) for s in range(n)])
        else:
            with pytest.raises(NotImplementedError):
                h.rx_dijkstra(0)


@pytest.mark.parametrize("build,expected_scc,expected_topo", [
    ((0, True, [], []), [], []),
    ((3, True, [0, 1], [1, 2]), [[2], [1], [0]], [0, 1, 2]),
    ((3, True, [0, 1, 2], [1, 2, 0]), [[0, 1, 2]], None),
    ((3, True, [0, 1, 2], [1, 2, 2]), [[2], [1], [0]], None),   # self-loop after acyclic rows
    ((3, True, [2, 0], [2, 1]), [[2], [1], [0]], None),          # self-loop on a root scanned last
    ((2, False, [0], [1]), [[0, 1]], None),                       # undirected: reverse rows = out rows
    ((3, False, [], []), [[2], [1], [0]], [2, 1, 0]),
])
def test_search_cases(build, expected_scc, expected_topo):
    g = _core.build_rx(*build)
    assert g.rx_scc() == expected_scc
    assert g.rx_toposort() == expected_topo


def test_searches_run_on_converted_graphs():
    import networkx as nx

    from corpus import convert

    G = nx.gnp_random_graph(40, 0.1, seed=3, directed=True)
    g, nodes, _ = convert(G)
    R = rx.PyDiGraph()
    R.add_nodes_from(range(len(G)))
    # rustworkx lists newest first: add each row's edges in reverse so that
    # its rows equal the converted graph's rows.
    R.add_edges_from_no_data([(u, v) for u in reversed(range(len(G))) for v in reversed(g.neighbors(u))])
    assert all(list(R.successor_indices(v)) == g.neighbors(v) for v in range(len(G)))
    assert g.rx_scc() == [list(c) for c in rx.strongly_connected_components(R)]
    assert_call_fails(lambda: g.rx_dijkstra(0), NotImplementedError, 'edge attribute "__rx_cost__" was not converted')
