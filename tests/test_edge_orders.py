"""BFS and DFS edge orders (bfs_edges, dfs_forward) against NetworkX's
generic_bfs_edges, bfs_edges (forward and reverse) and dfs_labeled_edges:
the same edges in the same order, for every depth limit, from one start, all
starts and a list of starts."""

import math

import networkx as nx
import numpy as np
import pytest

from tamsel import _core

from corpus import assert_call_fails, convert, convert_exact, small_corpus

CORPUS = small_corpus()
DEPTHS = [-3, 0, 1, 2, 3, None]


def sources_of(G):
    nodes = list(G)
    return list(dict.fromkeys(nodes[:3] + nodes[-2:]))


def native_bfs(g, nodes, s, depth, reverse=False):
    parents, children = g.bfs_edges(s, len(g) if depth is None else depth, reverse)
    assert len(parents) == len(children)
    return [(nodes[p], nodes[c]) for p, c in zip(parents, children)]


def native_dfs(g, nodes, starts, depth):
    parents, children = g.dfs_forward(starts, len(g) if depth is None else depth)
    assert len(parents) == len(children)
    return [(nodes[p], nodes[c]) for p, c in zip(parents, children)]


def nx_dfs_forward(G, source, depth):
    """dfs_labeled_edges' forward edges, the (start, start) markers included."""
    return [(u, v) for u, v, d in nx.dfs_labeled_edges(G, source, depth_limit=depth) if d == "forward"]


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_bfs_edges_match_networkx(name, G):
    g, nodes, index = convert_exact(G)
    for s in sources_of(G):
        for depth in DEPTHS:
            expected = list(nx.generic_bfs_edges(G, s, depth_limit=depth))
            assert native_bfs(g, nodes, index[s], depth) == expected, (s, depth)
            if G.is_directed():
                # NetworkX walks G.predecessors: G._pred's order.
                expected = list(nx.bfs_edges(G, s, reverse=True, depth_limit=depth))
                assert native_bfs(g, nodes, index[s], depth, reverse=True) == expected, (s, depth)
            else:
                assert native_bfs(g, nodes, index[s], depth, reverse=True) == expected


def test_reverse_walk_uses_exact_order():
    # Predecessors were inserted from high to low positions, so the
    # ascending pred rows would give a different order.
    G = nx.DiGraph()
    G.add_nodes_from(range(6))
    G.add_edges_from([(5, 0), (3, 0), (4, 0), (1, 0), (5, 1), (2, 3), (4, 5)])
    g, nodes, index = convert(G)
    assert_call_fails(lambda: g.bfs_edges(0, 6, True), NotImplementedError, "exact predecessor order not loaded")
    assert g.bfs_edges(0, 6) == ([], [])  # the forward walk needs no loaded order
    g.load_exact_pred(nodes, index, G._pred, [])
    assert native_bfs(g, nodes, 0, 6, reverse=True) == list(nx.bfs_edges(G, 0, reverse=True))
    assert g.bfs_edges(0, 6, True) == ([0, 0, 0, 0, 3], [5, 3, 4, 1, 2])


def test_bfs_edges_small_cases():
    G = nx.DiGraph()
    G.add_nodes_from(range(4))
    G.add_edges_from([(0, 2), (0, 1), (0, 2), (2, 3), (1, 1)])
    g, _, _ = convert(G)
    assert g.bfs_edges(0, 0) == g.bfs_edges(0, -1) == g.bfs_edges(0, -(2**63)) == ([], [])
    assert g.bfs_edges(0, 1) == ([0, 0], [2, 1])  # row order: 2 was inserted first
    assert g.bfs_edges(3, 5) == ([], [])  # no out-edges
    assert g.bfs_edges(0, 2**63 - 1) == ([0, 0, 2], [2, 1, 3])
    K = nx.complete_graph(6)
    g, _, _ = convert(K)
    assert len(g.bfs_edges(2, 6)[0]) == 5


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_dfs_forward_matches_networkx(name, G):
    g, nodes, index = convert(G)
    for depth in DEPTHS:
        assert native_dfs(g, nodes, None, depth) == nx_dfs_forward(G, None, depth), depth
        for s in sources_of(G):
            assert native_dfs(g, nodes, [index[s]], depth) == nx_dfs_forward(G, s, depth), (s, depth)


@pytest.mark.parametrize("name,G", [c for c in CORPUS if len(c[1]) >= 4], ids=[c[0] for c in CORPUS if len(c[1]) >= 4])
def test_dfs_forward_over_a_list_of_starts(name, G):
    # From each start not reached before, NetworkX's walk on the graph
    # without the nodes already seen (a subgraph view keeps row order).
    g, nodes, index = convert(G)
    starts = [nodes[-1], nodes[0], nodes[-1], nodes[len(nodes) // 2], nodes[1]]
    for depth in (1, 2, None):
        expected, seen = [], set()
        for s in starts:
            if s in seen:
                continue
            H = G.subgraph(set(G) - seen)
            edges = nx_dfs_forward(H, s, len(G) if depth is None else depth)
            seen.update(v for _, v in edges)
            expected += edges
        assert native_dfs(g, nodes, [index[s] for s in starts], depth) == expected, depth


def test_dfs_forward_small_cases():
    g, _, _ = convert(nx.path_graph(3, nx.DiGraph()))
    assert g.dfs_forward([0], 1) == ([0, 0], [0, 1])
    assert g.dfs_forward([0], 2) == ([0, 0, 1], [0, 1, 2])
    assert g.dfs_forward([0], 0) == g.dfs_forward([0], -5) == ([0, 0], [0, 1])
    assert g.dfs_forward([2], 3) == ([2], [2])  # no out-edges
    assert g.dfs_forward([], 3) == ([], [])
    # b reachable from a: no marker for b; a repeated start is skipped.
    assert g.dfs_forward([0, 2, 0], 3) == ([0, 0, 1], [0, 1, 2])
    # A node emitted at the limit is seen: the later start 1 is skipped.
    assert g.dfs_forward([0, 1], 1) == ([0, 0], [0, 1])
    g, _, _ = convert(nx.empty_graph(4))
    assert g.dfs_forward(None, 2) == ([0, 1, 2, 3], [0, 1, 2, 3])


@pytest.mark.slow
def test_deep_paths_walk_without_recursion():
    n = 10**6
    src = np.arange(n - 1, dtype="<i8")
    g = _core.build_native_arrays(src.tobytes(), (src + 1).tobytes(), None, n, True, "weight")
    parents, children = g.dfs_forward([0], n)
    assert children == list(range(n)) and parents == [0] + list(range(n - 1))
    parents, children = g.bfs_edges(0, n)
    assert children == list(range(1, n)) and parents == list(range(n - 1))
    parents, children = g.bfs_edges(n - 1, n, True)  # natively built: pred rows are exact
    assert children == list(range(n - 2, -1, -1)) and parents == list(range(n - 1, 0, -1))


@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.bfs_edges(4, 1), IndexError, "node index out of range", None),
    (lambda g: g.bfs_edges(0, 1.0), TypeError, None, "depth_limit"),
    (lambda g: g.bfs_edges(0, 2**63), OverflowError, None, "depth_limit"),
    (lambda g: g.bfs_edges(0, math.inf), TypeError, None, "depth_limit"),
    (lambda g: g.bfs_edges(0, 1, 1), TypeError, None, "reverse"),
    (lambda g: g.bfs_edges(0), TypeError,
     "CoreGraph.bfs_edges() missing 1 required positional argument: 'depth_limit'", None),
    (lambda g: g.dfs_forward([0, 4], 1), IndexError, "node index out of range", None),
    (lambda g: g.dfs_forward("0", 1), TypeError, None, "starts"),
    (lambda g: g.dfs_forward(None, None), TypeError, None, "depth_limit"),
    (lambda g: g.dfs_forward(None), TypeError,
     "CoreGraph.dfs_forward() missing 1 required positional argument: 'depth_limit'", None),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(4))
    assert_call_fails(lambda: call(g), exc, message, note)
