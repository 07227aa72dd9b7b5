"""Dijkstra trees and single shortest paths (dijkstra_tree, dijkstra_path,
dijkstra_tree_many) against NetworkX's single_source_dijkstra, dijkstra_path,
dijkstra_predecessor_and_distance and all_pairs_dijkstra: settling order,
distances bit for bit, parents, first-seen order, targets, cutoffs, reverse
searches in G._pred order and contradictions raised in the same cases."""

import math

import networkx as nx
import pytest

from corpus import assert_call_fails, convert, weighted_corpus, with_weights

NO_PARENT = 4294967295
KINDS = [None, "int", "float", "tiefloat", "zero", "mixed", "missing", "none", "neg", "inf"]
CUTOFFS = [None, 2.5, 0.0, -1.0, math.nan]
CONTRADICTION = ("Contradictory paths found:", "negative weights?")


CASES = list(weighted_corpus(KINDS, seed_offset=3))


def converted(G, weight):
    """(g, nodes, index) with the exact predecessor order loaded; skips the
    case where the converter refuses the graph (None among parallel edges)."""
    try:
        g, nodes, index = convert(G)
    except NotImplementedError as e:
        assert G.is_multigraph() and weight is not None, e
        pytest.skip(f"refused by the converter: {e}")
    if G.is_directed():
        g.load_exact_pred(nodes, index, G._pred, [("weight", 1)], G.is_multigraph())
    return g, nodes, index


def sources_of(G):
    nodes = list(G)
    return list(dict.fromkeys(nodes[:4] + nodes[-2:]))


def tree_paths(nodes, order, parents):
    """NetworkX's paths dict from the tree: p[v] = p[parent] + [v], in order."""
    paths = {}
    for v, p in zip(order, parents):
        paths[nodes[v]] = [nodes[v]] if p == NO_PARENT else paths[nodes[p]] + [nodes[v]]
    return paths


def native_tree(g, nodes, s, weight, cutoff, reverse=False):
    """(dist dict, paths dict, first-seen nodes) in settling order, or the
    args of the ValueError."""
    try:
        order, dist, parents, seen = g.dijkstra_tree(s, weight, cutoff, None, reverse)
    except ValueError as e:
        return e.args
    assert len(order) == len(dist) == len(parents) and parents[0] == NO_PARENT
    return ({nodes[v]: d for v, d in zip(order, dist)}, tree_paths(nodes, order, parents),
            [nodes[v] for v in seen])


def nx_tree(G, s, weight, cutoff):
    try:
        dist, paths = nx.single_source_dijkstra(G, s, cutoff=cutoff, weight=weight)
        pred, _ = nx.dijkstra_predecessor_and_distance(G, s, cutoff=cutoff, weight=weight)
    except ValueError as e:
        return e.args
    return {v: float(d) for v, d in dist.items()}, paths, list(pred)


def same(a, b):
    """Equal, dict orders included."""
    if isinstance(a, tuple) and len(a) == 3 and isinstance(a[0], dict):
        return (a == b and list(a[0]) == list(b[0]) and list(a[1]) == list(b[1]))
    return a == b


@pytest.mark.parametrize("name,G,weight", CASES, ids=[c[0] for c in CASES])
def test_tree_matches_networkx(name, G, weight):
    conv = converted(G, weight)
    g, nodes, index = conv
    # A directed graph searched backwards is NetworkX's search on the
    # reverse view, whose rows are G._pred in its own order.
    sides = [(G, False)] + ([(G.reverse(copy=False), True)] if G.is_directed() else [])
    for H, reverse in sides:
        for s in sources_of(G):
            for cutoff in CUTOFFS:
                expected = nx_tree(H, s, weight, cutoff)
                got = native_tree(g, nodes, index[s], weight, cutoff, reverse)
                assert same(got, expected), (s, cutoff, reverse)


@pytest.mark.parametrize("name,G,weight", CASES, ids=[c[0] for c in CASES])
def test_targets_and_paths_match_networkx(name, G, weight):
    conv = converted(G, weight)
    g, nodes, index = conv
    targets = list(G)[::3]
    for s in sources_of(G)[:3]:
        for t in targets:
            try:
                dist, path = nx.single_source_dijkstra(G, s, target=t, weight=weight)
                expected = (float(dist), path)
            except nx.NetworkXNoPath:
                expected = None
            except ValueError as e:
                expected = e.args
            try:
                got = g.dijkstra_path(index[s], index[t], weight)
                got = got and (got[0], [nodes[v] for v in got[1]])
            except ValueError as e:
                got = e.args
            assert got == expected, (s, t)
            if expected is None or expected == CONTRADICTION:
                continue
            # nx.dijkstra_path is the same search; the tree with the target
            # ends exactly at it.
            assert nx.dijkstra_path(G, s, t, weight=weight) == expected[1]
            order, dist, parents, _ = g.dijkstra_tree(index[s], weight, None, index[t])
            assert order[-1] == index[t] and dist[-1] == expected[0]
            assert tree_paths(nodes, order, parents)[t] == expected[1]


@pytest.mark.parametrize("name,G,weight", CASES[::3], ids=[c[0] for c in CASES[::3]])
def test_many_sources_match_all_pairs_dijkstra(name, G, weight):
    conv = converted(G, weight)
    g, nodes, index = conv
    for cutoff in (None, 2.5):
        many = g.dijkstra_tree_many(list(range(len(G))), weight, cutoff)
        assert len(many) == len(G)
        pairs = nx.all_pairs_dijkstra(G, cutoff=cutoff, weight=weight)
        for v, entry in zip(nodes, many):
            try:
                _, (dist, paths) = next(pairs)
            except ValueError as e:
                # NetworkX's generator stops at the first contradiction.
                assert e.args == CONTRADICTION and entry is None
                break
            assert entry is not None, v
            order, d, parents, seen = entry
            assert [nodes[u] for u in order] == list(dist) and d == [float(x) for x in dist.values()]
            assert tree_paths(nodes, order, parents) == paths
            assert entry == g.dijkstra_tree(index[v], weight, cutoff)


def digraph(edges, nodes=()):
    G = nx.DiGraph()
    G.add_nodes_from(nodes)
    for u, v, w in edges:
        G.add_edge(u, v, weight=w)
    return G


def test_hand_cases():
    # Ties: the parent is the node whose relaxation came first; a later equal
    # candidate changes nothing.
    G = digraph([(0, 1, 1.0), (0, 2, 1.0), (1, 3, 1.0), (2, 3, 1.0)])
    g, _, _ = convert(G)
    assert g.dijkstra_tree(0, "weight") == ([0, 1, 2, 3], [0.0, 1.0, 1.0, 2.0], [NO_PARENT, 0, 0, 1], [0, 1, 2, 3])
    # The target ends the search before its row is scanned; a target beyond
    # the node count is not an error for dijkstra_tree.
    assert g.dijkstra_tree(0, "weight", None, 0) == ([0], [0.0], [NO_PARENT], [0])
    assert g.dijkstra_tree(0, "weight", None, 1) == ([0, 1], [0.0, 1.0], [NO_PARENT, 0], [0, 1, 2])
    assert g.dijkstra_tree(0, "weight", None, 10**12) == g.dijkstra_tree(0, "weight")
    assert g.dijkstra_path(0, 0) == (0.0, [0])
    assert g.dijkstra_path(3, 0) is None
    # Unit costs with cutoffs: 1.0 keeps the out-neighbours, 0.5 and a
    # negative cutoff the source alone.
    assert g.dijkstra_tree(0, None, 1.0)[0] == [0, 1, 2]
    assert g.dijkstra_tree(0, None, 0.5) == g.dijkstra_tree(0, None, -3.0) == ([0], [0.0], [NO_PARENT], [0])
    assert g.dijkstra_path(0, 3, None, 1.5) is None and g.dijkstra_path(0, 3, None, 2.0) == (2.0, [0, 1, 3])
    # An improved push moves the parent; a hidden edge is never used.
    G = digraph([(0, 2, 5.0), (0, 1, 1.0), (1, 2, 1.0), (0, 3, None)], nodes=range(4))
    g, _, _ = convert(G)
    assert g.dijkstra_tree(0, "weight") == ([0, 1, 2], [0.0, 1.0, 2.0], [NO_PARENT, 0, 1], [0, 2, 1])
    assert g.dijkstra_path(0, 3, "weight") is None
    # reverse=True on an undirected graph is the forward search.
    U = nx.Graph(G.subgraph([0, 1, 2]))
    u, _, _ = convert(U)
    assert u.dijkstra_tree(2, "weight", None, None, True) == u.dijkstra_tree(2, "weight")


def test_contradictions():
    # A negative self-loop on a reachable node; -0.0 is no contradiction.
    neg = digraph([(0, 1, 1.0), (1, 1, -0.5), (2, 0, 1.0)])
    g, _, _ = convert(neg)
    for call in (lambda: g.dijkstra_tree(0, "weight"), lambda: g.dijkstra_path(0, 2, "weight")):
        with pytest.raises(ValueError) as info:
            call()
        assert info.value.args == CONTRADICTION
    # The search stops at the target before scanning its negative loop.
    assert g.dijkstra_tree(0, "weight", None, 1)[0] == [0, 1]
    assert g.dijkstra_path(0, 1, "weight") == (1.0, [0, 1])
    # Only the affected source becomes None.
    assert g.dijkstra_tree_many([2, 0, 1], "weight") == [None, None, None]
    zero, _, _ = convert(digraph([(0, 1, 1.0), (1, 1, -0.0)]))
    assert zero.dijkstra_tree(0, "weight")[0] == [0, 1]
    mixed, _, _ = convert(digraph([(0, 1, 1.0), (2, 3, 1.0), (3, 3, -1.0)]))
    many = mixed.dijkstra_tree_many([0, 2], "weight")
    assert many[0] == mixed.dijkstra_tree(0, "weight") and many[1] is None


def test_reverse_needs_the_exact_predecessor_order():
    G = digraph([(2, 0, 1.0), (1, 0, 1.0), (2, 1, 3.0)], nodes=[0, 1, 2])
    g, nodes, index = convert(G)
    assert_call_fails(lambda: g.dijkstra_tree(0, "weight", None, None, True), NotImplementedError,
                      "exact predecessor order not loaded")
    g.load_exact_pred(nodes, index, G._pred, [("weight", 1)])
    # G._pred[0] lists 2 before 1; both reach 0 at 1.0.
    assert g.dijkstra_tree(0, "weight", None, None, True) == ([0, 2, 1], [0.0, 1.0, 1.0], [NO_PARENT, 0, 0],
                                                              [0, 2, 1])
    assert_call_fails(lambda: g.dijkstra_tree(0, "w2", None, None, True), NotImplementedError,
                      'edge attribute "w2" was not converted')


def test_native_graph_unknown_name_means_unit_weights():
    from tamsel import _core
    edges = [(0, 1, 5.0), (1, 2, 0.5), (0, 3, 1.0), (3, 2, 1.0)]
    g, _, _ = _core.build_native(edges, None, True, "w")
    unit = g.dijkstra_tree(0)
    assert unit == ([0, 1, 3, 2], [0.0, 1.0, 1.0, 2.0], [NO_PARENT, 0, 0, 1], [0, 1, 3, 2])
    assert g.dijkstra_tree(0, "nope") == unit and g.dijkstra_tree_many([0], "nope") == [unit]
    assert g.dijkstra_path(0, 2, "nope") == (2.0, [0, 1, 2])
    assert g.dijkstra_path(0, 2, "w") == (2.0, [0, 3, 2])
    assert g.dijkstra_tree(2, "nope", None, None, True) == ([2, 1, 3, 0], [0.0, 1.0, 1.0, 2.0],
                                                            [NO_PARENT, 2, 2, 1], [2, 1, 3, 0])


def test_many_keeps_order_duplicates_and_empty_lists():
    G = with_weights(nx.gnm_random_graph(60, 200, seed=4), "float", seed=4)
    g, _, _ = convert(G)
    # More sources than one pool loop takes at a time (8 per thread).
    sources = [5, 0, 5, 59, 17] * 50
    many = g.dijkstra_tree_many(sources, "weight", 7.0)
    trees = {s: g.dijkstra_tree(s, "weight", 7.0) for s in set(sources)}
    assert many == [trees[s] for s in sources]
    assert g.dijkstra_tree_many([]) == []


def test_results_do_not_depend_on_the_pool_size():
    from corpus import run_with_threads
    script = (
        "import hashlib\n"
        "import networkx as nx\n"
        "from corpus import convert, with_weights\n"
        "G = with_weights(nx.gnm_random_graph(300, 1500, seed=2, directed=True), 'tiefloat', seed=2)\n"
        "g, _, _ = convert(G)\n"
        "r = g.dijkstra_tree_many(list(range(300)) * 2, 'weight')\n"
        "print(hashlib.sha256(repr(r).encode()).hexdigest())\n"
    )
    assert len({run_with_threads(script, t) for t in (1, 3, None)}) == 1


@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.dijkstra_tree(5), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_tree(0, "nope"), NotImplementedError, 'edge attribute "nope" was not converted', None),
    (lambda g: g.dijkstra_tree(0, None, None, -1), OverflowError, None, "target"),
    (lambda g: g.dijkstra_tree(0, None, None, None, 1), TypeError, None, "reverse"),
    (lambda g: g.dijkstra_path(0, 5), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_path(0, 10**12), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_path(5, 0, "nope"), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_tree_many([0, 5], "nope"), IndexError, "node index out of range", None),
    (lambda g: g.dijkstra_tree_many([0], "nope"), NotImplementedError, 'edge attribute "nope" was not converted', None),
    (lambda g: g.dijkstra_tree_many("01"), TypeError, None, "sources"),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(5))
    assert_call_fails(lambda: call(g), exc, message, note)
