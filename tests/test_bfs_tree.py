"""BFS trees and reachability (bfs_tree, bfs_tree_many, reachable) against
NetworkX's single_source_shortest_path, single_target_shortest_path,
all_pairs_shortest_path, descendants and ancestors: discovery order, every
path rebuilt from the parents, and every cutoff rule."""

import math

import networkx as nx
import pytest

from corpus import assert_call_fails, convert, convert_exact, run_with_threads, small_corpus

NO_PARENT = 4294967295
CORPUS = small_corpus()
CUTOFFS = [math.inf, 0, -1.0, math.nan, 0.5, 1, 1.5, 2, 2.5, 3]


def tree_paths(nodes, order, parents, reverse=False):
    """NetworkX's paths dict rebuilt from the tree, in discovery order."""
    assert len(order) == len(parents) and parents[0] == NO_PARENT
    paths = {}
    for v, p in zip(order, parents):
        if p == NO_PARENT:
            paths[nodes[v]] = [nodes[v]]
        elif reverse:
            paths[nodes[v]] = [nodes[v]] + paths[nodes[p]]
        else:
            paths[nodes[v]] = paths[nodes[p]] + [nodes[v]]
    return paths


def as_items(d):
    return list(d.items())


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_bfs_tree_matches_networkx(name, G):
    g, nodes, index = convert_exact(G)
    for s in nodes[:4] + nodes[-2:]:
        for cutoff in CUTOFFS:
            nx_cutoff = None if cutoff == math.inf else cutoff
            expected = nx.single_source_shortest_path(G, s, cutoff=nx_cutoff)
            assert as_items(tree_paths(nodes, *g.bfs_tree(index[s], cutoff))) == as_items(expected), (s, cutoff)
            # Directed: NetworkX walks G._pred; undirected: the same rows.
            expected = nx.single_target_shortest_path(G, s, cutoff=nx_cutoff)
            got = tree_paths(nodes, *g.bfs_tree(index[s], cutoff, True), reverse=True)
            assert as_items(got) == as_items(expected), (s, cutoff)


@pytest.mark.parametrize("name,G", CORPUS, ids=[c[0] for c in CORPUS])
def test_reachable_matches_descendants_and_ancestors(name, G):
    g, nodes, index = convert(G)  # no exact order needed
    for s in nodes:
        down = [nodes[i] for i in g.reachable(index[s])]
        assert len(down) == len(set(down)) and set(down) == nx.descendants(G, s)
        assert down == [nodes[i] for i in g.bfs_tree(index[s], math.inf)[0][1:]]
        up = [nodes[i] for i in g.reachable(index[s], True)]
        assert len(up) == len(set(up)) and set(up) == (nx.ancestors(G, s) if G.is_directed() else nx.descendants(G, s))


def test_many_sources_match_all_pairs():
    for G in (nx.gnm_random_graph(40, 90, seed=3, directed=True), nx.barabasi_albert_graph(50, 2, seed=1)):
        g, nodes, _ = convert(G)
        for cutoff in (math.inf, 1, 2.5):
            many = g.bfs_tree_many(list(range(len(G))), cutoff)
            expected = nx.all_pairs_shortest_path(G, cutoff=None if cutoff == math.inf else cutoff)
            assert [(nodes[i], as_items(tree_paths(nodes, *t))) for i, t in enumerate(many)] == \
                [(s, as_items(p)) for s, p in expected]
        sources = [len(G) - 1, 0, len(G) - 1]
        assert g.bfs_tree_many(sources, 2) == [g.bfs_tree(s, 2) for s in sources]
    assert g.bfs_tree_many([], 1.0) == []


def test_many_sources_do_not_depend_on_pool_size():
    script = (
        "import hashlib\n"
        "import networkx as nx\n"
        "from corpus import convert\n"
        "g, _, _ = convert(nx.gnm_random_graph(300, 900, seed=5, directed=True))\n"
        "print(hashlib.sha256(repr(g.bfs_tree_many(list(range(300)) * 2, 4.0)).encode()).hexdigest())\n"
    )
    assert len({run_with_threads(script, t) for t in (1, 3)}) == 1


def test_cutoffs_and_small_cases():
    G = nx.DiGraph()
    G.add_nodes_from(range(5))
    G.add_edges_from([(0, 0), (0, 2), (0, 1), (0, 2), (1, 3), (2, 3), (3, 4), (4, 0)])
    g, _, _ = convert(G)
    for cutoff in (0.0, -0.0, -1.0, math.nan, -math.inf):
        assert g.bfs_tree(0, cutoff) == ([0], [NO_PARENT])
    # The self-loop adds nothing; 2 comes first in row 0; 3 keeps its first parent.
    assert g.bfs_tree(0, 1.0) == g.bfs_tree(0, 0.5) == ([0, 2, 1], [NO_PARENT, 0, 0])
    assert g.bfs_tree(0, 1.5) == ([0, 2, 1, 3], [NO_PARENT, 0, 0, 2])
    assert g.bfs_tree(0, math.inf) == ([0, 2, 1, 3, 4], [NO_PARENT, 0, 0, 2, 3])
    assert g.reachable(0) == [2, 1, 3, 4]  # the source on a cycle is not listed
    H = nx.DiGraph([(1, 0)])
    g, nodes, index = convert(H)
    assert g.bfs_tree(index[0], math.inf) == ([index[0]], [NO_PARENT]) and g.reachable(index[0]) == []


def test_reverse_needs_the_exact_order_but_reachable_does_not():
    G = nx.DiGraph()
    G.add_nodes_from(range(4))
    G.add_edges_from([(3, 0), (1, 0), (2, 0), (2, 1)])
    g, nodes, index = convert(G)
    assert_call_fails(lambda: g.bfs_tree(0, 2.0, True), NotImplementedError, "exact predecessor order not loaded")
    assert sorted(g.reachable(0, True)) == [1, 2, 3]
    g.load_exact_pred(nodes, index, G._pred, [])
    assert g.bfs_tree(0, 2.0, True) == ([0, 3, 1, 2], [NO_PARENT, 0, 0, 0])
    U = nx.Graph([(0, 2), (0, 1), (1, 3)])
    g, _, _ = convert(U)
    assert g.bfs_tree(0, 5.0, True) == g.bfs_tree(0, 5.0) and g.reachable(1, True) == g.reachable(1)


@pytest.mark.parametrize("call,exc,message,note", [
    (lambda g: g.bfs_tree(4, 1.0), IndexError, "node index out of range", None),
    (lambda g: g.bfs_tree(0, None), TypeError, None, "cutoff"),
    (lambda g: g.bfs_tree(0, 1.0, 0), TypeError, None, "reverse"),
    (lambda g: g.reachable(2**32), IndexError, "node index out of range", None),
    (lambda g: g.reachable(0, None), TypeError, None, "reverse"),
    (lambda g: g.bfs_tree_many([0, 4], 1.0), IndexError, "node index out of range", None),
    (lambda g: g.bfs_tree_many(None, 1.0), TypeError, None, "sources"),
    (lambda g: g.bfs_tree_many([0], None), TypeError, None, "cutoff"),
])
def test_argument_errors(call, exc, message, note):
    g, _, _ = convert(nx.path_graph(4))
    assert_call_fails(lambda: call(g), exc, message, note)
