"""Connected, weakly and strongly connected components and topological
generations against NetworkX 3.6.1: component order and member order,
generation order, the cycle flag and the in-degree counts behind it."""

import random
import struct

import networkx as nx
import pytest

from corpus import convert, small_corpus
from tamsel import _core

CORPUS = small_corpus()
UNDIRECTED = [(name, G) for name, G in CORPUS if not G.is_directed()]


def dags():
    """Directed acyclic graphs whose node order is shuffled, so that the
    generations are not in position order."""
    out = []
    for s in range(6):
        H = nx.gnp_random_graph(20, 0.2, seed=400 + s, directed=True)
        nodes = list(H)
        random.Random(s).shuffle(nodes)
        D = nx.DiGraph()
        D.add_nodes_from(nodes)
        D.add_edges_from((u, v) for u, v in H.edges() if u < v)
        out.append((f"dag{s}", D))
    M = nx.MultiDiGraph()
    M.add_edges_from([(0, 1), (0, 1), (1, 2), (0, 2), (3, 2), (3, 2), (3, 2)])
    out.append(("multidag", M))
    return out


DIRECTED = [(name, G) for name, G in CORPUS if G.is_directed()] + dags()


def bfs_order(G, s):
    """Breadth-first discovery order from s, by NetworkX's own bfs_edges."""
    return [s] + [v for _, v in nx.bfs_edges(G, s)]


@pytest.mark.parametrize("name,G", UNDIRECTED, ids=[c[0] for c in UNDIRECTED])
def test_connected_components_match_networkx(name, G):
    g, nodes, _ = convert(G)
    got = [[nodes[i] for i in c] for c in g.connected_components()]
    assert [set(c) for c in got] == list(nx.connected_components(G))
    # Members in breadth-first discovery order from the component's first
    # node (its smallest position).
    assert got == [bfs_order(G, c[0]) for c in got]


@pytest.mark.parametrize("name,G", DIRECTED, ids=[c[0] for c in DIRECTED])
def test_directed_components_match_networkx(name, G):
    g, nodes, _ = convert(G)
    for method, oracle in ((g.weakly_connected_components, nx.weakly_connected_components),
                           (g.strongly_connected_components, nx.strongly_connected_components)):
        got = [[nodes[i] for i in c] for c in method()]
        assert [set(c) for c in got] == list(oracle(G))
        assert sorted(nodes.index(v) for c in got for v in c) == list(range(len(G)))


def nx_generations(G):
    """NetworkX's generations, and whether it raised on a cycle after them."""
    gens = []
    try:
        for gen in nx.topological_generations(G):
            gens.append(list(gen))
    except nx.NetworkXUnfeasible:
        return gens, True
    return gens, False


@pytest.mark.parametrize("name,G", DIRECTED, ids=[c[0] for c in DIRECTED])
def test_topological_generations_match_networkx(name, G):
    g, nodes, _ = convert(G)
    gens, has_cycle = g.topological_generations()
    got = [[nodes[i] for i in gen] for gen in gens]
    assert (got, has_cycle) == nx_generations(G)
    if not has_cycle:
        assert [v for gen in got for v in gen] == list(nx.topological_sort(G))


def nx_indegrees_after(G, processed):
    """In-degrees once the out-edges of `processed` are removed, by NetworkX."""
    H = G.copy()
    H.remove_edges_from(list(G.out_edges(processed, keys=True) if G.is_multigraph() else G.out_edges(processed)))
    return [H.in_degree(v) for v in G]


@pytest.mark.parametrize("name,G", DIRECTED, ids=[c[0] for c in DIRECTED])
def test_indegrees_after_match_networkx(name, G):
    g, nodes, _ = convert(G)
    gens, _ = g.topological_generations()
    rng = random.Random(len(G))
    cases = [[v for gen in gens[:k] for v in gen] for k in range(len(gens) + 1)]
    cases.append(rng.sample(range(len(G)), len(G) // 2))
    for processed in cases:
        got = g.indegrees_after(processed)
        expected = nx_indegrees_after(G, [nodes[i] for i in processed])
        if G.is_multigraph():
            # One count per distinct predecessor where NetworkX counts
            # parallel edges: the same zeros, smaller counts elsewhere.
            assert [c == 0 for c in got] == [c == 0 for c in expected]
            assert all(c <= e for c, e in zip(got, expected))
        else:
            assert got == expected, processed


def test_multigraph_counts_differ_from_networkx_but_generations_agree():
    G = nx.MultiDiGraph([(0, 1), (0, 1), (2, 1)])
    g, _, _ = convert(G)
    assert g.topological_generations() == ([[0, 2], [1]], False)
    assert list(nx.topological_generations(G)) == [[0, 2], [1]]
    assert g.indegrees_after([]) == [0, 2, 0]
    assert nx_indegrees_after(G, []) == [0, 3, 0]


def native(edges, n, directed=True):
    """A natively built graph: rows in edge insertion order."""
    g, _, _ = _core.build_native(edges, list(range(n)), directed, "w")
    return g


@pytest.mark.parametrize("edges,n,directed,method,expected", [
    ([], 0, True, "connected_components", []),
    ([], 0, True, "weakly_connected_components", []),
    ([], 0, True, "strongly_connected_components", []),
    ([(0, 1)], 3, False, "connected_components", [[0, 1], [2]]),
    ([(0, 2), (0, 1)], 3, False, "connected_components", [[0, 2, 1]]),
    ([(1, 0)], 2, True, "connected_components", [[0], [1]]),
    ([(1, 0)], 2, True, "weakly_connected_components", [[0, 1]]),
    ([(0, 1)], 2, False, "weakly_connected_components", [[0, 1]]),
    ([(0, 1), (1, 2)], 3, True, "strongly_connected_components", [[2], [1], [0]]),
    ([(0, 1), (1, 0), (0, 2)], 3, True, "strongly_connected_components", [[2], [0, 1]]),
    # The early finish: every node visited when 2 -> 0 reaches the root.
    ([(0, 1), (1, 0), (0, 2), (2, 0)], 3, True, "strongly_connected_components", [[1, 0, 2]]),
    ([(0, 0), (0, 1), (1, 1)], 3, True, "strongly_connected_components", [[1], [0], [2]]),
    ([(0, 0), (0, 1)], 2, False, "connected_components", [[0, 1]]),
    ([], 0, True, "topological_generations", ([], False)),
    ([(0, 1), (0, 2), (1, 2)], 3, True, "topological_generations", ([[0], [1], [2]], False)),
    ([(0, 1), (1, 0), (2, 0)], 3, True, "topological_generations", ([[2]], True)),
    ([(0, 1), (1, 2), (2, 0)], 3, True, "topological_generations", ([], True)),
    ([(1, 1)], 3, True, "topological_generations", ([[0, 2]], True)),
    ([(0, 1)], 3, False, "topological_generations", ([[2]], True)),
])
def test_small_cases(edges, n, directed, method, expected):
    assert getattr(native(edges, n, directed), method)() == expected


def test_indegrees_after_cases():
    g = native([(0, 1), (0, 2), (1, 2)], 3)
    assert g.indegrees_after([]) == [0, 1, 2]
    assert g.indegrees_after([0]) == [0, 0, 1]
    assert g.indegrees_after((1, 0)) == [0, 0, 0]
    assert native([], 0).indegrees_after([]) == []
    with pytest.raises(IndexError, match="^node index out of range$"):
        g.indegrees_after([0, 3])
    # A repeated position would remove its out-edges twice: refused before
    # any count changes, also when a later entry is out of range.
    for processed in ([0, 0], [1, 0, 1], [0, 0, 3]):
        with pytest.raises(ValueError, match="repeated in processed"):
            g.indegrees_after(processed)
    with pytest.raises(IndexError):
        g.indegrees_after([3, 0, 0])


def test_scc_finishes_early_on_a_cycle_through_every_node():
    # 0 -> 1 -> ... -> 5 -> 0 plus chords back to 0: the finish rule lists
    # pending nodes bottom to top, then the frames; NetworkX agrees as sets.
    edges = [(i, i + 1) for i in range(5)] + [(5, 0), (3, 0), (4, 1)]
    g = native(edges, 6)
    assert sorted(g.strongly_connected_components()[0]) == list(range(6))
    assert [set(c) for c in g.strongly_connected_components()] == list(
        nx.strongly_connected_components(nx.DiGraph(edges)))


@pytest.mark.parametrize("n", [10**5, pytest.param(10**6, marks=pytest.mark.slow)])
def test_deep_paths_and_cycles(n):
    src = struct.pack(f"<{n}q", *range(n))
    path_dst = struct.pack(f"<{n - 1}q", *range(1, n))
    path = _core.build_native_arrays(src[: 8 * (n - 1)], path_dst, None, n, True, "w")
    scc = path.strongly_connected_components()
    assert len(scc) == n and scc[0] == [n - 1] and scc[-1] == [0]
    assert path.weakly_connected_components() == [list(range(n))]
    gens, has_cycle = path.topological_generations()
    assert not has_cycle and len(gens) == n
    cycle_dst = struct.pack(f"<{n}q", *range(1, n), 0)
    cycle = _core.build_native_arrays(src, cycle_dst, None, n, True, "w")
    (only,) = cycle.strongly_connected_components()
    assert sorted(only) == list(range(n))
    assert cycle.topological_generations() == ([], True)
    # Undirected, row 0 is [1, n-1]: the walk alternates around the ring.
    ring = _core.build_native_arrays(src, cycle_dst, None, n, False, "w")
    assert ring.connected_components() == [list(dict.fromkeys([0] + [x for i in range(1, n // 2 + 1)
                                                                     for x in (i, n - i)]))]
